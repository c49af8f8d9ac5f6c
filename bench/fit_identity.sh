#!/usr/bin/env bash
# The fitted animation must not depend on how the search gets there: for every
# clip x preset pair below, vistrel-cli runs once with the plain search
# (VISTREL_PLAIN_FIT=1: every step of every attempt encoded in full) and once
# with the measuring search, and the kept files must be equal byte for byte
# (cmp) and the log lines the same. Prints one line per pair with both wall
# times; exits 1 when any pair differs.
#
#   bash bench/fit_identity.sh            # every pair
#   CASES="x_busy zenn_static" bash bench/fit_identity.sh
#
# The clips are made with ffmpeg's lavfi sources into $WORK/media.
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=${CLI:-build/vistrel-cli}
WORK=${WORK:-bench/out/identity}
mkdir -p "$WORK/media"
# shellcheck source=bench/pan_video.sh
source bench/pan_video.sh

clip() {  # name duration_s source [filter]
  local path="$WORK/media/$1.mp4"
  [[ -f "$path" ]] || ffmpeg -loglevel error -y -f lavfi -i "$3" -t "$2" ${4:+-vf "$4"} \
      -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$path"
  echo "$path"
}
# An animated GIF with fully transparent areas and antialiased edges.
transparent_gif() {  # name duration_s size
  local path="$WORK/media/$1.gif"
  # The duration belongs to the source: palettegen waits for the end of its input.
  [[ -s "$path" ]] || ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=$3:rate=15:duration=$2" -vf \
      "format=rgba,colorkey=0x000000:0.35:0.2,split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse=alpha_threshold=64" \
      "$path"
  echo "$path"
}

busy_720=$(clip busy_720 2 "testsrc2=size=1280x720:rate=30" "noise=alls=30:allf=t")
static_480=$(clip static_480 20 "smptebars=size=854x480:rate=15")
fractal_360=$(clip fractal_360 10 "mandelbrot=size=640x360:rate=30")
pan_540=$(clip pan_540 6 "testsrc2=size=1920x1080:rate=20" "crop=960:540:t*120:t*60")
alpha_gif=$(transparent_gif alpha_240 4 320x240)
alpha_long=$(transparent_gif alpha_long 20 480x360)
pan_1080=$(make_pan_video "$WORK/media" pan_1080)

# name | input | cli options
# Light pairs first, so that a short run already covers every preset.
PAIRS=(
  "x_transparent|$alpha_gif|-f gif -m site --site x_twitter"
  "zenn_transparent|$alpha_gif|-f gif -m site --site zenn --alpha-threshold 100"
  "zenn_fractal|$fractal_360|-f gif -m site --site zenn"
  "note_fractal|$fractal_360|-f gif -m site --site note"
  "manual_fractal_height|$fractal_360|-f gif -m site --site manual --max-size 0.8 --max-frames 200 --max-height 200"
  "manual_pan_colours|$pan_540|-f gif -m site --site manual --max-size 1.5 --max-frames 80 --max-width 480 --gif-colors 64"
  "pixiv_webp_transparent|$alpha_gif|-f webp -m site --site pixiv_ugoira"
  "x_static_long|$static_480|-f gif -m site --site x_twitter"
  "zenn_static_long|$static_480|-f gif -m site --site zenn"
  "threads_pan|$pan_540|-f gif -m site --site threads"
  "mastodon_fractal|$fractal_360|-f gif -m site --site mastodon"
  "note_transparent_long|$alpha_long|-f gif -m site --site note"
  "mastodon_transparent_long|$alpha_long|-f gif -m site --site mastodon"
  "manual_webp_static|$static_480|-f webp -m site --site manual --max-size 0.5 --max-frames 300"
  "pixiv_webp_busy|$busy_720|-f webp -m site --site pixiv_ugoira"
  "threads_busy|$busy_720|-f gif -m site --site threads"
  "x_busy|$busy_720|-f gif -m site --site x_twitter"
  "x_pan_1080|$pan_1080|-f gif -m site --site x_twitter"
)

failed=0
for pair in "${PAIRS[@]}"; do
  IFS='|' read -r name input options <<< "$pair"
  [[ -n "${CASES:-}" && " $CASES " != *" $name "* ]] && continue
  declare -A seconds=()
  for mode in plain measured; do
    out="$WORK/run/$name/$mode"
    rm -rf "$out"
    mkdir -p "$out"
    plain_flag=""
    [[ $mode == plain ]] && plain_flag=1
    # shellcheck disable=SC2086
    VISTREL_PLAIN_FIT=$plain_flag /usr/bin/time -f "%e" -o "$out.time" \
        "$CLI" --lang en --no-progress $options -o "$out" "$input" > "$out.log" 2>&1 || true
    seconds[$mode]=$(cat "$out.time")
    # The output folder's path is the one line that names the mode.
    sed -i "s#$out#OUT#g" "$out.log"
  done
  plain_file=$(find "$WORK/run/$name/plain" -name 'animation.*' | head -1)
  measured_file=$(find "$WORK/run/$name/measured" -name 'animation.*' | head -1)
  verdict="same file, same log"
  if [[ -z "$plain_file" || -z "$measured_file" ]]; then
    verdict="DIFFERS: no file (plain '${plain_file}', measured '${measured_file}')"
  elif ! cmp -s "$plain_file" "$measured_file"; then
    verdict="DIFFERS: files"
  elif ! diff -q "$WORK/run/$name/plain.log" "$WORK/run/$name/measured.log" > /dev/null; then
    verdict="DIFFERS: log lines"
  fi
  [[ $verdict == DIFFERS* ]] && failed=1
  steps=$(grep -cE '^(GIF compression|WebP compression): ' "$WORK/run/$name/plain.log" || true)
  kept=$(grep -E 'compression success|Could not keep' "$WORK/run/$name/plain.log" | tail -1 || true)
  printf '%-28s %s | %2d steps | plain %7.2f s, measured %7.2f s | %s\n' "$name" "$verdict" "$steps" \
      "${seconds[plain]}" "${seconds[measured]}" "${kept:-no result}"
done
exit $failed
