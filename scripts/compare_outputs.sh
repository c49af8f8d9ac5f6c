#!/usr/bin/env bash
# Records what vistrel-cli produces for a fixed set of small inputs, and
# compares two builds byte for byte: the JSON summaries, the logs in English
# and Japanese, and every output file. Run it before and after a refactor.
#
#   scripts/compare_outputs.sh record CLI OUT_DIR     record one build's outputs
#   scripts/compare_outputs.sh compare OLD_CLI NEW_CLI run both and diff
#
# Inputs are made once with ffmpeg and img2webp (scripts/install-deps.sh
# --bench) under $VISTREL_COMPARE_WORK (default /tmp/vistrel-compare); both
# builds run in the same folder one after the other, so paths in the logs and
# summaries match.
set -euo pipefail

work=${VISTREL_COMPARE_WORK:-/tmp/vistrel-compare}
inputs=$work/inputs

make_inputs() {
  [[ -f $inputs/.complete ]] && return
  rm -rf "$inputs"
  mkdir -p "$inputs/seq" "$inputs/alpha"
  local ff=(ffmpeg -v error -y)
  "${ff[@]}" -f lavfi -i testsrc2=s=320x240:r=30:d=2 -c:v libx264 -pix_fmt yuv420p "$inputs/clip.mp4"
  "${ff[@]}" -f lavfi -i mandelbrot=s=320x180:r=24 -t 1.5 -c:v ffv1 "$inputs/clip.mkv"
  "${ff[@]}" -f lavfi -i testsrc2=s=320x180:r=25:d=2 -vf pad=320:240:0:30:black -c:v libx264 -pix_fmt yuv420p \
    "$inputs/letterbox.mp4"
  "${ff[@]}" -f lavfi -i testsrc2=s=160x120:r=5:d=2 -vf fps=30 -c:v ffv1 "$inputs/steps.mkv"
  "${ff[@]}" -f lavfi -i testsrc2=s=200x150:r=10:d=1.2 "$inputs/seq/img_%d.png"
  "${ff[@]}" -f lavfi -i "testsrc2=s=96x72:r=10:d=0.8,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(hypot(X-48-20*sin(T*4),Y-36),26),255,0)'" \
    "$inputs/alpha/a_%02d.png"
  img2webp -loop 0 -lossy -q 70 -d 100 "$inputs"/alpha/a_*.png -o "$inputs/anim.webp" >/dev/null 2>&1
  # A transparent GIF written by ffmpeg's own encoder, with a reserved transparent index.
  "${ff[@]}" -framerate 10 -i "$inputs/alpha/a_%02d.png" \
    -filter_complex "split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse=alpha_threshold=128" \
    "$inputs/transparent.gif"
  touch "$inputs/.complete"
}

# name|arguments (inputs relative to the work folder)
cases() {
  cat <<'EOF'
stills_jpg|-i 10 inputs/clip.mp4
stills_png_time|-f png --unit time -i 0.5 --use-input-name inputs/clip.mkv
final_video|-m final inputs/clip.mp4 inputs/clip.mkv
final_webp|-m final -f png inputs/anim.webp
dedup_exact|--dedup --threshold 0 inputs/steps.mkv
dedup_phash_gif|--dedup -f png inputs/transparent.gif
letterbox|--letterbox -i 5 inputs/letterbox.mp4
crop|--crop 0.1,0.1,0.2,0 -i 15 inputs/clip.mp4
gif_png_alpha|-f png inputs/transparent.gif
gif_jpg|-f jpg -i 2 inputs/transparent.gif
webp_jpg|inputs/anim.webp
gif_x|-f gif -m site --site x_twitter inputs/clip.mp4
gif_manual|-f gif -m site --site manual --max-size 0.15 --max-width 240 inputs/clip.mkv
gif_alpha_threshold|-f gif --alpha-threshold 100 --gif-colors 64 inputs/transparent.gif
webp_pixiv|-f webp -m site --site pixiv_ugoira inputs/clip.mp4
webp_manual|-f webp -m site --site manual --max-size 0.05 --fps 12 inputs/letterbox.mp4
sequence_gif|--images -f gif --crop 0,0,0.25,0 inputs/seq
sequence_webp_site|--images -f webp -m site --site mastodon --letterbox --dedup inputs/seq
still_site|-m site --site manual --max-size 0.1 --max-width 200 -i 3 inputs/clip.mkv
EOF
}

record() {
  local cli=$1 out=$2
  make_inputs
  rm -rf "$out"
  mkdir -p "$out"
  cd "$work"
  while IFS='|' read -r name args; do
    [[ -z $name ]] && continue
    for lang in en ja; do
      rm -rf output
      # shellcheck disable=SC2086
      "$cli" --lang "$lang" --json --no-progress -o output $args >"$out/$name.$lang.json" 2>"$out/$name.$lang.log" \
        && echo "exit 0" >>"$out/$name.$lang.log" || echo "exit $?" >>"$out/$name.$lang.log"
      if [[ -d output ]]; then
        (cd output && find . -type f | LC_ALL=C sort | xargs -r sha256sum) >"$out/$name.$lang.files"
        (cd output && find . -type d | LC_ALL=C sort) >>"$out/$name.$lang.files"
      fi
    done
  done < <(cases)
  rm -rf output
}

case "${1:-}" in
  record)
    [[ $# -eq 3 ]] || { echo "usage: $0 record CLI OUT_DIR" >&2; exit 2; }
    record "$(realpath "$2")" "$(realpath -m "$3")"
    ;;
  compare)
    [[ $# -eq 3 ]] || { echo "usage: $0 compare OLD_CLI NEW_CLI" >&2; exit 2; }
    old=$(realpath "$2")
    new=$(realpath "$3")
    record "$old" "$work/old"
    record "$new" "$work/new"
    if diff -r "$work/old" "$work/new" >"$work/diff.txt"; then
      echo "identical: $(ls "$work/old" | wc -l) records of $(cases | wc -l) cases in two languages"
    else
      echo "differences (see $work/diff.txt):" >&2
      head -40 "$work/diff.txt" >&2
      exit 1
    fi
    ;;
  *)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
