#!/usr/bin/env bash
# Regenerates the GIF, WebP and still image seeds of the fuzz targets with the
# usual makers of such files (ImageMagick, gifsicle, ffmpeg, the libwebp tools), so that the
# fuzzers start from what real files look like: odd disposals, interlace, local
# colour tables, transparency, tiny and huge-declared canvases, lossy, lossless
# and alpha WebP, frames at offsets, loop counts.
#
# The seeds are committed; this script is only needed to remake them.
# Debian packages: imagemagick gifsicle ffmpeg webp.
#   fuzz/make_seeds.sh [OUT]   (default: fuzz/corpus, replacing its gif/, webp/ and still_image/)
#
# Every lavfi source is given a duration or a frame count: an endless one
# never stops writing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gif=$out/gif
webp=$out/webp
still=$out/still_image
rm -rf "$gif" "$webp" "$still"
mkdir -p "$gif" "$webp" "$still"

im=/usr/bin/convert
[[ -x $im ]] || im=convert
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# --- frames to build from -------------------------------------------------
ff -f lavfi -i "testsrc=s=16x12:r=10:d=0.4" -frames:v 4 "$work/f%d.png"
$im -size 6x4 xc:red "$work/red.png"
$im -size 6x4 xc:blue "$work/blue.png"
$im -size 3x3 xc:lime "$work/lime.png"
$im -size 1x1 xc:white "$work/dot.png"
$im -size 8x8 gradient:yellow-navy "$work/grad.png"
# Half transparent: a disc on nothing.
$im -size 10x10 xc:none -fill 'rgba(255,0,0,0.5)' -draw 'circle 5,5 5,1' "$work/alpha.png"

# --- GIF ------------------------------------------------------------------
# ffmpeg: one global palette; and one palette per frame (local colour tables).
ff -f lavfi -i "testsrc=s=16x12:r=10:d=0.4" -frames:v 4 -loop 0 "$gif/ffmpeg_testsrc.gif"
ff -f lavfi -i "testsrc2=s=12x10:r=10:d=0.3" -frames:v 3 \
   -filter_complex "split[a][b];[a]palettegen=stats_mode=single:max_colors=16[p];[b][p]paletteuse=new=1" \
   "$gif/ffmpeg_local_palettes.gif"
# ImageMagick: each disposal, frames smaller than the canvas at offsets.
for dispose in none background previous; do
  $im -dispose "$dispose" -delay 7 -size 16x12 xc:white \
      -page +2+1 "$work/red.png" -page +8+6 "$work/blue.png" -page +0+0 "$work/lime.png" \
      -loop 0 "$gif/im_dispose_$dispose.gif"
done
$im -delay 0 "$work/f1.png" "$work/f2.png" -interlace GIF "$gif/im_interlaced_zero_delay.gif"
$im "$work/grad.png" GIF87:"$gif/im_gif87a.gif"
$im "$work/dot.png" "$gif/im_1x1.gif"
$im "$work/alpha.png" "$gif/im_transparent.gif"
# gifsicle: frames of separate files keep their own palettes (local tables),
# interlace, a loop count, a comment, optimised (cropped, transparent) frames.
$im "$work/red.png" "$work/red.gif"
$im "$work/blue.png" "$work/blue.gif"
$im "$work/grad.png" "$work/grad.gif"
$im "$work/dot.png" "$work/dot.gif"
gifsicle --delay 5 --loopcount=3 "$work/red.gif" "$work/grad.gif" "$work/blue.gif" > "$gif/gifsicle_local_tables_loop3.gif"
gifsicle --interlace --comment "made by gifsicle" "$work/grad.gif" > "$gif/gifsicle_interlaced_comment.gif"
ff -f lavfi -i "testsrc=s=16x12:r=10:d=0.4" -frames:v 4 "$work/anim.gif"
gifsicle -O3 --disposal previous "$work/anim.gif" > "$gif/gifsicle_o3_previous.gif"
gifsicle --disposal background --transparent '#000000' -O2 "$work/anim.gif" > "$gif/gifsicle_transparent_background.gif"
# A 1x1 frame on a 65535x65535 logical screen: the canvas limit must refuse it.
gifsicle --logical-screen 65535x65535 "$work/dot.gif" > "$gif/gifsicle_huge_screen.gif"
# A frame placed far outside a small screen: gifsicle grows the screen to fit
# the frame, so the screen is shrunk back to 4x4 by hand afterwards.
gifsicle --position 200,100 "$work/red.gif" > "$gif/gifsicle_frame_outside.gif"
printf '\x04\x00\x04\x00' | dd of="$gif/gifsicle_frame_outside.gif" bs=1 seek=6 conv=notrunc status=none
gifsicle --no-loopcount --delay 2 "$work/dot.gif" "$work/dot.gif" > "$gif/gifsicle_two_dots.gif"
# The largest LZW minimum code size, 11 (12-bit codes from the start), which
# some encoders write and giflib refuses; none of the makers above writes it.
# A 2x1 black and white screen, its codes: clear, 1, 0, end.
printf 'GIF89a\x02\x00\x01\x00\xf0\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00\x02\x00\x01\x00\x00\x0b\x06\x00\x18\x00\x00\x10\x80\x00;' \
  > "$gif/code_size_11.gif"

# --- WebP -----------------------------------------------------------------
cwebp -quiet -q 50 "$work/f1.png" -o "$webp/cwebp_lossy.webp"                 # VP8
cwebp -quiet -lossless "$work/grad.png" -o "$webp/cwebp_lossless.webp"        # VP8L
cwebp -quiet -q 40 -alpha_q 50 "$work/alpha.png" -o "$webp/cwebp_lossy_alpha.webp"  # VP8X + ALPH
cwebp -quiet -lossless "$work/alpha.png" -o "$webp/cwebp_lossless_alpha.webp"
cwebp -quiet -lossless "$work/dot.png" -o "$webp/cwebp_1x1.webp"
# VP8X stills with ICC, EXIF and XMP chunks.
printf 'icc-profile-bytes' > "$work/icc"
printf 'Exif\0\0II*\0' > "$work/exif"
printf '<x:xmpmeta xmlns:x="adobe:ns:meta/"/>' > "$work/xmp"
webpmux -set icc "$work/icc" "$webp/cwebp_lossy.webp" -o "$work/icc.webp" >/dev/null
webpmux -set exif "$work/exif" "$work/icc.webp" -o "$work/exif.webp" >/dev/null
webpmux -set xmp "$work/xmp" "$work/exif.webp" -o "$webp/webpmux_vp8x_icc_exif_xmp.webp" >/dev/null
# img2webp: lossy, lossless and mixed animations with a loop count.
img2webp -loop 3 -lossy -q 30 -d 80 "$work/f1.png" "$work/f2.png" "$work/f3.png" -o "$webp/img2webp_lossy_loop3.webp" >/dev/null
img2webp -lossless -d 1 "$work/f1.png" -d 40 "$work/f2.png" -o "$webp/img2webp_lossless.webp" >/dev/null
img2webp -mixed -d 50 "$work/alpha.png" "$work/alpha.png" -o "$webp/img2webp_mixed_alpha.webp" >/dev/null
# webpmux: frames at offsets, with each disposal and blend mode (ANIM/ANMF).
cwebp -quiet -lossless "$work/red.png" -o "$work/red.webp"
cwebp -quiet -q 60 "$work/blue.png" -o "$work/blue.webp"
cwebp -quiet -lossless "$work/alpha.png" -o "$work/alpha.webp"
webpmux -frame "$work/red.webp" +100+0+0+0-b -frame "$work/blue.webp" +50+4+6+1+b \
        -frame "$work/alpha.webp" +30+2+2+0-b -loop 2 -bgcolor 255,0,0,255 \
        -o "$webp/webpmux_anmf_offsets.webp" >/dev/null
# gif2webp: from the GIFs with disposals and transparency.
gif2webp -quiet "$gif/im_dispose_previous.gif" -o "$webp/gif2webp_dispose_previous.webp"
gif2webp -quiet -lossy -q 40 "$gif/gifsicle_transparent_background.gif" -o "$webp/gif2webp_lossy_transparent.webp"
# ffmpeg's animated WebP.
ff -f lavfi -i "testsrc=s=16x12:r=10:d=0.3" -frames:v 3 -c:v libwebp_anim -loop 0 -lossless 0 -q:v 30 \
   "$webp/ffmpeg_anim.webp"
# With -lossless 1 this ffmpeg writes a plain VP8L file of the first frame only.
ff -f lavfi -i "testsrc2=s=8x8:d=0.4:r=10" -frames:v 4 -c:v libwebp_anim -lossless 1 \
   "$webp/ffmpeg_lossless_first_frame.webp"

# --- stills (PNG, JPEG) ------------------------------------------------------
# Every PNG colour type and depth the decoder meets, and the JPEG kinds.
$im -size 16x12 gradient:red-blue -depth 8 PNG24:"$still/rgb.png"
$im -size 16x12 gradient:red-blue -depth 16 "$still/rgb16.png"
$im -size 16x12 gradient:white-black -type Grayscale -depth 8 "$still/gray.png"
$im -size 16x12 gradient:white-black -monochrome "$still/gray1.png"
$im -size 16x12 gradient:white-black -alpha set -channel A -evaluate set 40% +channel \
    -type GrayscaleAlpha -depth 8 "$still/gray_alpha.png"
$im -size 16x12 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel -depth 8 PNG32:"$still/rgba.png"
$im -size 16x12 gradient:red-blue -colors 4 -type Palette "$still/palette.png"
$im -size 16x12 xc:red -fill blue -draw "rectangle 0,0 7,5" -region 8x6+8+6 -alpha transparent \
    PNG8:"$still/palette_trns.png"
$im -size 16x12 gradient:red-blue -depth 8 -interlace PNG PNG24:"$still/interlaced.png"
$im -size 16x12 gradient:red-blue -quality 80 "$still/baseline.jpg"
$im -size 16x12 gradient:red-blue -interlace JPEG "$still/progressive.jpg"
$im -size 16x12 gradient:white-black -type Grayscale "$still/gray.jpg"
$im -size 16x12 gradient:red-blue -colorspace CMYK "$still/cmyk.jpg"
$im -size 16x12 gradient:red-blue -sampling-factor 4:4:4 "$still/s444.jpg"

# Keep every seed small: the fuzzers work on the first few kilobytes anyway.
too_big=$(find "$gif" "$webp" "$still" -type f -size +8k)
if [[ -n $too_big ]]; then
  echo "seeds over 8 KB: $too_big" >&2
  exit 1
fi
ls -l "$gif" "$webp" "$still"
