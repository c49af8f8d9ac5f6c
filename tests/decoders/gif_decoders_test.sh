#!/usr/bin/env bash
# GIFs whose frames draw only what changed read back the same in the
# decoders people use: ffmpeg and ImageMagick agree pixel for pixel on every
# frame; gifsicle, which renders no frames, reads every frame and writes
# them back into a file that ffmpeg shows the same; and every frame is close
# to the frame written whole from the same source.
# Covers an opaque clip with a still background and a moving element, and a
# transparent animation whose areas turn transparent again.
# Usage: gif_decoders_test.sh VISTREL_CLI   (exit 77 when a decoder is missing)
set -euo pipefail
cli=$1
for tool in ffmpeg convert compare gifsicle; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A still picture with a small square moving over it, and a transparent
# test pattern whose keyed-out areas move.
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=240x160:rate=10:duration=2" -f lavfi \
    -i "color=c=0x30a050:size=24x24:rate=10:duration=2" -filter_complex \
    "[0:v]trim=end_frame=1,loop=loop=-1:size=1,setpts=N/10/TB[bg];[bg][1:v]overlay=x='20+9*n':y='40+3*n':shortest=1" \
    -c:v libx264 -crf 16 -pix_fmt yuv420p "$work/still.mp4"
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=160x120:rate=10:duration=2" -vf \
    "format=rgba,colorkey=0x000000:0.35:0.2,split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse=alpha_threshold=64" \
    "$work/keyed.gif"

# Every frame of a GIF as PNGs in a folder, by one decoder, with the colour
# of fully transparent pixels made black so that decoders compare equal.
decode() {  # decoder gif folder
  mkdir -p "$3"
  case $1 in
    ffmpeg) ffmpeg -loglevel error -i "$2" -fps_mode passthrough -start_number 0 -pix_fmt rgba "$3/raw%03d.png" ;;
    imagemagick) convert "$2" -coalesce "$3/raw%03d.png" ;;
    gifsicle)
      # Read by gifsicle and written again as it read it, without changes.
      gifsicle --no-warnings -O0 "$2" > "$3.gif"
      ffmpeg -loglevel error -i "$3.gif" -fps_mode passthrough -start_number 0 -pix_fmt rgba "$3/raw%03d.png"
      ;;
  esac
  local f
  for f in "$3"/raw*.png; do
    convert "$f" -background black -alpha background -define png:color-type=6 "${f/raw/frame}"
    rm "$f"
  done
}

for input in still.mp4 keyed.gif; do
  name=${input%.*}
  "$cli" --lang en --quiet --no-progress -f gif --gif-changes-only yes -o "$work/out" "$work/$input"
  gif=$(find "$work/out/$name" -name 'animation.gif')
  [[ -s $gif ]] || { echo "FAIL: $input gave no GIF" >&2; failed=1; continue; }
  for decoder in ffmpeg imagemagick gifsicle; do decode "$decoder" "$gif" "$work/$name-$decoder"; done
  count=$(ls "$work/$name-ffmpeg" | wc -l)
  source_frames=$(gifsicle --info "$gif" | grep -c '+ image')
  [[ $count -eq $source_frames ]] || { echo "FAIL: $name: ffmpeg gave $count of $source_frames frames" >&2; failed=1; }
  for decoder in imagemagick gifsicle; do
    other=$(ls "$work/$name-$decoder" | wc -l)
    [[ $other -eq $count ]] || { echo "FAIL: $name: $decoder gave $other frames, ffmpeg $count" >&2; failed=1; continue; }
    if [[ $decoder == gifsicle ]] && gifsicle --info "$gif" 2>&1 > /dev/null | grep -q .; then
      echo "FAIL: $name: gifsicle warns about the file" >&2
      failed=1
    fi
    for frame in "$work/$name-ffmpeg"/*.png; do
      differing=$(compare -metric AE "$frame" "$work/$name-$decoder/$(basename "$frame")" null: 2>&1 || true)
      [[ $differing == 0 ]] || { echo "FAIL: $name $(basename "$frame"): $decoder differs from ffmpeg in $differing pixels" >&2; failed=1; }
    done
  done
  # Close to the source: the frames written whole with the setting off are
  # the reference (their own quantisation aside, they show each source frame).
  "$cli" --lang en --quiet --no-progress -f gif --gif-changes-only no -o "$work/whole" "$work/$input"
  decode ffmpeg "$(find "$work/whole/$name" -name 'animation.gif')" "$work/$name-whole"
  for frame in "$work/$name-ffmpeg"/*.png; do
    psnr=$(compare -metric PSNR "$frame" "$work/$name-whole/$(basename "$frame")" null: 2>&1 || true)
    awk -v p="$psnr" 'BEGIN {exit !(p == "inf" || p + 0 >= 26)}' ||
        { echo "FAIL: $name $(basename "$frame"): PSNR $psnr against the whole frame" >&2; failed=1; }
  done
  echo "$name: $count frames, the three decoders agree"
done
exit $failed
