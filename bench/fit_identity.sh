#!/usr/bin/env bash
# The fitted animation must not depend on how the search gets there: for every
# clip x preset pair below, vistrel-cli runs once with the plain search
# (VISTREL_PLAIN_FIT=1: every step of every attempt encoded in full) and once
# with the measuring search, and the kept files must be equal byte for byte
# (cmp) and the log lines the same. Prints one line per pair with both wall
# times; exits 1 when any pair differs.
#
# Then the tight-limit walk over skewed clips (a minority of black, grey,
# white, faded or repeated frames among noisy ones; as video, image sequence,
# GIF and WebP input; with --dedup and with a range): for each clip the plain
# search runs under a falling manual limit (each time one byte below the
# file it kept before), and both searches run at 0.1 % above every step it
# kept; each of those pairs must agree as above. The skewed clips also run
# at 854x480 with stock presets.
#
# Everything runs with GIF frames drawn whole and drawing only what changed
# (--gif-changes-only no / yes; CHANGES="yes" picks one).
#
#   bash bench/fit_identity.sh            # every pair, then the walk
#   CASES="x_busy zenn_static" bash bench/fit_identity.sh
#   WALK_ONLY=1 bash bench/fit_identity.sh   # SKIP_WALK=1: the pairs only
#
# The clips are made with ffmpeg's lavfi sources into $WORK/media.
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=${CLI:-build/vistrel-cli}
CHANGES=${CHANGES:-no yes}
if [[ $CHANGES == *" "* ]]; then
  status=0
  for changes in $CHANGES; do
    echo "== --gif-changes-only $changes"
    CHANGES=$changes bash bench/fit_identity.sh || status=1
  done
  exit $status
fi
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
# Runs both searches for one pair; prints its line and notes a difference.
compare_pair() {  # name input options...
  local name=$1 input=$2
  shift 2
  declare -A seconds=()
  local mode out plain_flag
  for mode in plain measured; do
    out="$WORK/run/$name/$mode"
    rm -rf "$out"
    mkdir -p "$out"
    plain_flag=""
    [[ $mode == plain ]] && plain_flag=1
    VISTREL_PLAIN_FIT=$plain_flag /usr/bin/time -f "%e" -o "$out.time" \
        "$CLI" --lang en --no-progress --gif-changes-only "$CHANGES" "$@" -o "$out" "$input" > "$out.log" 2>&1 || true
    seconds[$mode]=$(cat "$out.time")
    # The output folder's path is the one line that names the mode.
    sed -i "s#$out#OUT#g" "$out.log"
  done
  local plain_file measured_file verdict steps kept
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
  printf '%-34s %s | %2d steps | plain %7.2f s, measured %7.2f s | %s\n' "$name" "$verdict" "$steps" \
      "${seconds[plain]}" "${seconds[measured]}" "${kept:-no result}"
}

if [[ -z "${WALK_ONLY:-}" ]]; then
  for pair in "${PAIRS[@]}"; do
    IFS='|' read -r name input options <<< "$pair"
    [[ -n "${CASES:-}" && " $CASES " != *" $name "* ]] && continue
    # shellcheck disable=SC2086
    compare_pair "$name" "$input" $options
  done
fi
[[ -n "${SKIP_WALK:-}" ]] && exit $failed

# A limit of exactly `bytes` as --max-size takes it (MB, truncated to bytes).
mb_for() { awk -v b="$1" 'BEGIN {printf "%.12f", (b + 0.5) / 1048576}'; }

# Noise at 15 fps, 4 s, with a filter that makes a minority of frames small.
skewed() {  # name size filter
  clip "$1" 4 "color=gray:size=$2:rate=15" "noise=alls=100:allf=t+u,$3"
}
black_at() { echo "drawbox=x=0:y=0:w=iw:h=ih:color=$2:t=fill:enable='$1'"; }

strobe=$(skewed strobe10 320x240 "$(black_at 'eq(mod(n\,10)\,5)' black)")
cut_end=$(skewed cut_end 320x240 "$(black_at 'gte(n\,56)' black)")
flashes=$(skewed flashes 320x240 "$(black_at 'eq(mod(n\,15)\,7)' white)")
grey7=$(skewed grey7 320x240 "$(black_at 'eq(mod(n\,7)\,3)' gray)")
fade_in=$(skewed fade_in 320x240 "fade=in:0:12")
fade_out=$(skewed fade_out 320x240 "fade=out:48:12")
doubled=$(skewed doubled 320x240 "select='not(mod(n\,2))',setpts=N/15/TB,fps=15")
hard_cut=$(skewed hard_cut 320x240 "$(black_at 'gte(n\,30)' 0x336699)")
strobe_480=$(skewed strobe_480 854x480 "$(black_at 'eq(mod(n\,10)\,5)' black)")
cut_end_480=$(skewed cut_end_480 854x480 "$(black_at 'gte(n\,56)' black)")

# The strobe clip as an image sequence, an animated GIF and an animated WebP.
strobe_images="$WORK/media/strobe10_png"
if [[ ! -d "$strobe_images" ]]; then
  mkdir -p "$strobe_images"
  ffmpeg -loglevel error -y -i "$strobe" -start_number 1 "$strobe_images/img%03d.png"
fi
strobe_gif="$WORK/media/strobe10.gif"
[[ -s "$strobe_gif" ]] || ffmpeg -loglevel error -y -i "$strobe" \
    -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse" "$strobe_gif"
strobe_webp="$WORK/media/strobe10.webp"
[[ -s "$strobe_webp" ]] || ffmpeg -loglevel error -y -i "$strobe" -c:v libwebp_anim -lossless 1 -loop 0 "$strobe_webp"

# name | input | options besides the limit
WALKS=(
  "strobe10|$strobe|-f gif"
  "cut_end|$cut_end|-f gif"
  "flashes|$flashes|-f gif"
  "grey7|$grey7|-f gif"
  "fade_in|$fade_in|-f gif"
  "fade_out|$fade_out|-f gif"
  "doubled|$doubled|-f gif"
  "doubled_dedup|$doubled|-f gif --dedup --threshold 0"
  "hard_cut|$hard_cut|-f gif"
  "strobe10_range|$strobe|-f gif --start 1 --end 3.5"
  "strobe10_images|$strobe_images|-f gif --images"
  "strobe10_gif_input|$strobe_gif|-f gif"
  "strobe10_webp_input|$strobe_webp|-f gif"
)
WALK_STEPS=${WALK_STEPS:-4}
for walk in "${WALKS[@]}"; do
  IFS='|' read -r name input options <<< "$walk"
  [[ -n "${CASES:-}" && " $CASES " != *" $name "* ]] && continue
  limit=$((100 * 1048576))
  for ((k = 0; k < WALK_STEPS; k++)); do
    out="$WORK/run/$name-walk"
    rm -rf "$out"
    # shellcheck disable=SC2086
    VISTREL_PLAIN_FIT=1 "$CLI" --lang en --no-progress --json --gif-changes-only "$CHANGES" $options -m site --site manual --max-frames 500 \
        --max-size "$(mb_for "$limit")" -o "$out" "$input" > "$out.json" 2> /dev/null || true
    kept=$(python3 -c "import json; d=json.load(open('$out.json')); a=d['inputs'][0].get('animation') or {}; \
q=d['inputs'][0]['metadata'].get('animation_quality'); print(a.get('size_bytes') if q else '')" 2> /dev/null || true)
    [[ -n "$kept" ]] || break
    # shellcheck disable=SC2086
    compare_pair "$name-$k" "$input" $options -m site --site manual --max-frames 500 \
        --max-size "$(mb_for $((kept + kept / 1000)))"
    limit=$((kept - 1))
  done
done

# The skewed clips at 854x480 with stock presets, no manual limits.
for preset in mastodon x_twitter tumblr; do
  for clip_pair in "strobe_480|$strobe_480" "cut_end_480|$cut_end_480"; do
    IFS='|' read -r name input <<< "$clip_pair"
    [[ -n "${CASES:-}" && " $CASES " != *" $name-$preset "* ]] && continue
    compare_pair "$name-$preset" "$input" -f gif -m site --site "$preset"
  done
done
exit $failed
