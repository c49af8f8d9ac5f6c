#!/usr/bin/env bash
# Animation output and still fitting, against well-known peers, from the same
# 1080p videos:
#   (a) 300 frames to a GIF fitted to the X preset (15 MB, 350 frames,
#       1280 x 1080) by vistrel-cli, by the build before a change (OLD_CLI,
#       when given) and by this one, each beside what a user of the peers
#       runs for the same file: ffmpeg writing the kept frames as PNG, then
#       one gifski 1.7.1 encode of them at the kept size. Wall and CPU time,
#       CPU / wall, ratios to the peers, peak RSS, steps tried and how many
#       were rejected on a sample's bound or on exact sizes, the kept file,
#       and the SSIM of the kept GIF and of gifski's against exactly the
#       source frames the fit keeps (index round(i (n - 1) / (k - 1))),
#       scaled with Lanczos to the kept size;
#   (x) the same for 180 frames of 1080p where every pixel changes every
#       frame (moving noise over testsrc2);
#   (p) the same for an 8 s 1080p30 camera pan across a large detailed
#       picture (a plasma fractal under a Mandelbrot detail, 5000 x 3400);
#   (s) the same for 8 s of a small busy element moving over a still
#       detailed picture, and (r) for 10 s of a screen recording (a pointer
#       and typed text over a still interface): most pixels never change.
#   For every GIF case also gifski at our size: gifski encodes the same
#   reference frames with --quality lowered in steps of 10 from its default
#   until its file is no larger than ours, and its SSIM at our size is
#   interpolated by size between the two qualities around it (quality per
#   byte, what counts under a size cap);
#   (b) the 300 frames to a lossy WebP at quality 75, method 3, against
#       img2webp -lossy -q 75 -m 3;
#   (w) the 300 frames to a WebP fitted for Pixiv (16 MB), against img2webp
#       making the kept frames at the kept size and quality once;
#   (c) 150 noisy 1080p stills fitted to Pixiv's 30 MB still limit;
#   (m) peak memory of a 1,000-frame 1080p input fitted as GIF and as WebP.
# CASES="a x" picks cases (default "a x p s r b w c"; m runs unless SKIP_MEMORY=1).
# Both sides start from the video: the peers' times include ffmpeg writing
# the PNG frames they read, ours includes extracting them. Times are single
# runs (RUNS to change) of /usr/bin/time; ratios are ours / theirs.
#
#   bash bench/animation_bench.sh [RUNS]
#   OLD_CLI=/path/to/previous/vistrel-cli CASES="a x p" bash bench/animation_bench.sh
#   GIF_FLAGS="--gif-changes-only no" CASES="x" bash bench/animation_bench.sh
#
# Needs the bench tools (bash scripts/install-deps.sh --bench) and gifski,
# which ships as a binary inside its npm package:
#   mkdir -p bench/out/gifski && cd bench/out/gifski && npm pack gifski@1.7.1 && tar xzf gifski-1.7.1.tgz
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-1}
CLI=${CLI:-build/vistrel-cli}
WORK=${WORK:-bench/out/animation}
GIFSKI=${GIFSKI:-bench/out/gifski/package/bin/debian/gifski}
SKIP_MEMORY=${SKIP_MEMORY:-}
CASES=${CASES:-a x p s r b w c}
OLD_CLI=${OLD_CLI:-}
# Extra options for our GIF fits (e.g. "--gif-changes-only no"), given to both builds.
GIF_FLAGS=${GIF_FLAGS:-}
mkdir -p "$WORK/media"
# shellcheck source=bench/pan_video.sh
source bench/pan_video.sh
# shellcheck source=bench/static_videos.sh
source bench/static_videos.sh
[[ -x "$GIFSKI" ]] || chmod +x "$GIFSKI"

# 1080p where every pixel changes every frame: moving noise over testsrc2.
make_busy_video() {  # name frames
  local path="$WORK/media/$1.mp4"
  [[ -f "$path" ]] || ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v "$2" \
      -vf "noise=alls=40:allf=t+u" -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$path"
  echo "$path"
}

make_video() {  # name frames [filter]
  local path="$WORK/media/$1.mp4"
  [[ -f "$path" ]] || ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v "$2" \
      ${3:+-vf "$3"} -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$path"
  echo "$path"
}

# Runs a command RUNS times in a fresh $WORK/run; prints "median_seconds max_rss_kb median_cpu_seconds".
measure() {
  local times=() cpus=() rss=0
  for ((i = 0; i < RUNS; i++)); do
    rm -rf "$WORK/run"
    mkdir -p "$WORK/run"
    # time writes its figures as the last line of the command's stderr.
    /usr/bin/time -f "%e %M %U %S" "$@" > "$WORK/stdout.txt" 2> "$WORK/stderr.txt" ||
      echo "warning: $1 failed, see $WORK/stderr.txt" >&2
    local wall r user system
    read -r wall r user system < <(tail -1 "$WORK/stderr.txt")
    times+=("$wall")
    cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN {printf "%.1f", u + s}')")
    ((r > rss)) && rss=$r
  done
  local median cpu
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$median $rss $cpu"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
mb() { awk -v b="$1" 'BEGIN {printf "%.2f", b / 1048576}'; }
json() { python3 -c "import json,sys; d=json.load(open('$WORK/stdout.txt')); print($1)"; }

# Extracts every frame of a video as PNG into a folder (what the peers read).
frames_of() {  # video folder
  mkdir -p "$2"
  ffmpeg -loglevel error -y -i "$1" -start_number 0 "$2/%06d.png"
}

# SSIM and PSNR (RGB, averaged over frames) of an animation against numbered PNGs of the same size.
quality_of() {  # animation reference_folder
  ffmpeg -hide_banner -nostats -i "$1" -framerate 1 -start_number 0 -i "$2/%06d.png" -lavfi \
    "[0:v]setpts=N/TB,format=rgb24[a];[1:v]setpts=N/TB,format=rgb24[b];[a]split[a1][a2];[b]split[b1][b2];[a1][b1]ssim;[a2][b2]psnr" \
    -fps_mode passthrough -f null - 2>&1 |
    awk '/SSIM/ {for (i = 1; i <= NF; i++) if ($i ~ /^All:/) {sub("All:", "", $i); s = $i}}
         /PSNR/ {for (i = 1; i <= NF; i++) if ($i ~ /^average:/) {sub("average:", "", $i); p = $i}}
         END {printf "SSIM %.4f  PSNR %.2f dB", s, p}'
}

# Writes the source frames a fit of `count` frames out of `frames` keeps, as
# numbered PNGs from 000000: what a user of the peers would have ffmpeg write.
# ffmpeg's expressions cannot list hundreds of frame numbers, so the select
# inverts the spread: frame n is kept when the kept position nearest to it
# maps back onto n. Python checks first that this picks exactly the frames
# our writer keeps (it rounds halves to even, ffmpeg's floor(x + 0.5) does not).
kept_frames_of() {  # video frames count folder
  local n=$2 t=$3 expr
  if (( t >= n )); then
    expr=1
  else
    expr="eq(n\\,floor(floor(n*($t-1)/($n-1)+0.5)*($n-1)/($t-1)+0.5))"
    python3 -c "
import math
n, t = $n, $t
want = [round(i * (n - 1) / (t - 1)) for i in range(t)]
got = [k for k in range(n) if k == math.floor(math.floor(k * (t - 1) / (n - 1) + 0.5) * (n - 1) / (t - 1) + 0.5)]
assert got == want, f'the select expression would not keep the writer\'s frames for {t} of {n}'"
  fi
  mkdir -p "$4"
  ffmpeg -loglevel error -y -i "$1" -vf "select='$expr'" -fps_mode passthrough -start_number 0 "$4/%06d.png"
  (( $(find "$4" -name '*.png' | wc -l) == (t < n ? t : n) )) || { echo "ffmpeg kept the wrong number of frames" >&2; return 1; }
}

# Runs one build on one GIF case; sets the globals of that run: t m c (wall s,
# peak RSS KB, CPU s), steps, bounded, measured, bytes, count, width, height, fps, colors.
run_fit() {  # cli label video
  local cli=$1 label=$2 video=$3
  # shellcheck disable=SC2086
  read -r t m c < <(measure "$cli" --json --no-progress --lang en -f gif -m site --site x_twitter $GIF_FLAGS \
      -o "$WORK/run" "$video")
  steps=$(grep -c '^GIF compression: ' "$WORK/stderr.txt" || true)
  cp "$(json "d['inputs'][0]['animation']['path']")" "$WORK/results/$label.gif"
  cp "$WORK/stdout.txt" "$WORK/results/$label.json"
  bounded=$(json "sum(s.get('evidence') == 'bounded' for s in d['inputs'][0]['metadata'].get('animation_steps', []))")
  measured=$(json "sum(s.get('evidence') == 'measured' for s in d['inputs'][0]['metadata'].get('animation_steps', []))")
  bytes=$(json "d['inputs'][0]['animation']['size_bytes']")
  count=$(json "d['inputs'][0]['metadata']['animation_quality']['frame_count']")
  fps=$(json "d['inputs'][0]['metadata']['animation_fps']")
  colors=$(json "d['inputs'][0]['metadata']['animation_quality']['colors']")
  IFS=, read -r width height < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 \
      "$WORK/results/$label.gif")
}

# The peers' run for a kept configuration: ffmpeg writes the kept frames as
# PNG, gifski encodes them once at the kept size. Sets t_ski m_ski c_ski and
# leaves the GIF in $WORK/results/$label-gifski.gif.
run_peer() {  # label video frames count width height fps
  peer_run() {
    kept_frames_of "$video" "$frames" "$count" "$WORK/run/frames"
    "$GIFSKI" --quiet --no-sort --fps "$fps" -W "$width" -H "$height" -o "$WORK/run/gifski.gif" "$WORK/run/frames"/*.png
  }
  export -f peer_run kept_frames_of
  export video=$2 frames=$3 count=$4 width=$5 height=$6 fps=$7 GIFSKI WORK
  read -r t_ski m_ski c_ski < <(measure bash -c peer_run)
  cp "$WORK/run/gifski.gif" "$WORK/results/$1-gifski.gif"
}

# SSIM of a fitted GIF against exactly the source frames it shows, scaled with
# Lanczos to its size; gifski's on the same frames beside it.
reference_for() {  # video frames count width height folder
  rm -rf "$6" "$6.src"
  kept_frames_of "$1" "$2" "$3" "$6.src"
  mkdir -p "$6"
  ffmpeg -loglevel error -y -framerate 1 -start_number 0 -i "$6.src/%06d.png" -vf "scale=$4:$5:flags=lanczos" \
      -start_number 0 "$6/%06d.png"
  rm -rf "$6.src"
}

# gifski's SSIM at the size of our file: the reference frames encoded at
# gifski's default quality, then at 80, 70, ... until no larger than ours;
# linear in size between the two encodes around ours. Prints
# "default_bytes default_ssim at_our_size_ssim note".
gifski_at_size() {  # reference_folder fps our_bytes width height
  local reference=$1 fps=$2 ours=$3 width=$4 height=$5 quality bytes ssim
  local -a sizes=() ssims=()
  for quality in default 80 70 60 50 40 30 20 10; do
    local args=()
    [[ $quality == default ]] || args=(--quality "$quality")
    # gifski halves a large picture unless told its size.
    "$GIFSKI" --quiet --no-sort --fps "$fps" -W "$width" -H "$height" "${args[@]}" -o "$WORK/ladder.gif" \
        "$reference"/*.png
    bytes=$(stat -c %s "$WORK/ladder.gif")
    ssim=$(quality_of "$WORK/ladder.gif" "$reference" | awk '{print $2}')
    sizes+=("$bytes")
    ssims+=("$ssim")
    ((bytes <= ours)) && break
  done
  local n=${#sizes[@]}
  if ((n == 1)); then
    echo "${sizes[0]} ${ssims[0]} ${ssims[0]} (smaller already)"
  elif ((sizes[n - 1] > ours)); then
    echo "${sizes[0]} ${ssims[0]} ${ssims[n - 1]} (quality 10 still larger)"
  else
    awk -v d="${sizes[0]}" -v ds="${ssims[0]}" -v hi="${sizes[n - 2]}" -v shi="${ssims[n - 2]}" \
        -v lo="${sizes[n - 1]}" -v slo="${ssims[n - 1]}" -v o="$ours" \
        'BEGIN {printf "%d %s %.4f (between %.2f MB at %.4f and %.2f MB at %.4f)\n", d, ds,
                slo + (shi - slo) * (o - lo) / (hi - lo), hi / 1048576, shi, lo / 1048576, slo}'
  fi
}

# One GIF fitted for X by the build before the change (OLD_CLI, when given)
# and by this build, each beside ffmpeg + gifski making its kept frames at
# its kept size once.
gif_for_x() {  # label video frame_count
  local label=$1 video=$2 frames=$3
  echo "== ($label) $frames x 1080p -> GIF for X (15 MB, 350 frames, 1280x1080)"
  printf '%-22s %7s %7s %6s %6s %6s %7s %5s %5s %5s  %-34s %s\n' "" "wall s" "CPU s" "CPU/wl" "÷ski w" "÷ski c" "RSS MB" \
      "steps" "bound" "exact" "kept" "SSIM ours / gifski (same frames)"
  local build cli
  for build in before after; do
    cli=$CLI
    if [[ $build == before ]]; then [[ -n "$OLD_CLI" ]] || continue; cli=$OLD_CLI; fi
    local t m c steps bounded measured bytes count fps colors width height t_ski m_ski c_ski
    run_fit "$cli" "$label-$build" "$video"
    run_peer "$label-$build" "$video" "$frames" "$count" "$width" "$height" "$fps"
    reference_for "$video" "$frames" "$count" "$width" "$height" "$WORK/reference"
    local ours theirs
    ours=$(quality_of "$WORK/results/$label-$build.gif" "$WORK/reference" | awk '{print $2}')
    theirs=$(quality_of "$WORK/results/$label-$build-gifski.gif" "$WORK/reference" | awk '{print $2}')
    printf '%-22s %7s %7s %6s %6s %6s %7s %5s %5s %5s  %-34s %s / %s\n' "vistrel-cli, $build" "$t" "$c" \
        "$(ratio "$c" "$t")" "$(ratio "$t" "$t_ski")" "$(ratio "$c" "$c_ski")" "$((m / 1024))" "$steps" "$bounded" \
        "$measured" "$(mb "$bytes") MB, $count fr, ${width}x${height}, ${colors} c" "$ours" "$theirs"
    printf '%-22s %7s %7s %6s %6s %6s %7s %5s %5s %5s  %s\n' "  ffmpeg + gifski" "$t_ski" "$c_ski" \
        "$(ratio "$c_ski" "$t_ski")" "1.00" "1.00" "$((m_ski / 1024))" "1" "" "" \
        "$(mb "$(stat -c %s "$WORK/results/$label-$build-gifski.gif")") MB"
    local d_bytes d_ssim at_ours note
    read -r d_bytes d_ssim at_ours note < <(gifski_at_size "$WORK/reference" "$fps" "$bytes" "$width" "$height")
    printf '%-22s gifski default quality on the same frames and width: %s MB, SSIM %s;' "" "$(mb "$d_bytes")" "$d_ssim"
    printf ' at our size: SSIM %s %s; ours - that: %s\n' "$at_ours" "$note" \
        "$(awk -v a="$ours" -v b="$at_ours" 'BEGIN {printf "%+.4f", a - b}')"
  done
  echo
}

anim_video=$(make_video anim_300 300)
busy_video=$(make_busy_video busy_180 180)
still_video=$(make_video stills_150 150 "noise=alls=24:allf=t")
mkdir -p "$WORK/results"

if [[ " $CASES " == *" a "* ]]; then gif_for_x a "$anim_video" 300; fi
if [[ " $CASES " == *" x "* ]]; then gif_for_x x "$busy_video" 180; fi
if [[ " $CASES " == *" p "* ]]; then gif_for_x p "$(make_pan_video "$WORK/media" pan_240)" 240; fi
if [[ " $CASES " == *" s "* ]]; then gif_for_x s "$(make_sprite_video "$WORK/media" sprite_240)" 240; fi
if [[ " $CASES " == *" r "* ]]; then gif_for_x r "$(make_screen_video "$WORK/media" screen_300)" 300; fi

if [[ " $CASES " == *" b "* ]]; then
echo
echo "== (b) 300 x 1080p -> lossy WebP, quality 75, method 3"
rm -rf "$WORK/all"
frames_of "$anim_video" "$WORK/all"
read -r t_ours m_ours _ < <(measure "$CLI" --json --no-progress -f webp --webp-quality 75 -o "$WORK/run" "$anim_video")
webp_path=$(json "d['inputs'][0]['animation']['path']")
cp "$webp_path" "$WORK/results/vistrel.webp"
webp_bytes=$(json "d['inputs'][0]['animation']['size_bytes']")
webp_run() {
  frames_of "$anim_video" "$WORK/run/frames"
  img2webp -lossy -q 75 -m 3 -d 33 -loop 0 -o "$WORK/run/img2webp.webp" "$WORK/run/frames"/*.png > /dev/null
  cp "$WORK/run/img2webp.webp" "$WORK/results/img2webp.webp"
}
export -f webp_run
read -r t_img m_img _ < <(measure bash -c webp_run)
img_only() { img2webp -lossy -q 75 -m 3 -d 33 -loop 0 -o "$WORK/img2webp_only.webp" "$WORK/all"/*.png > /dev/null; }
export -f img_only
read -r t_img_only _ < <(measure bash -c img_only)
echo "vistrel-cli: ${t_ours} s, peak RSS $((m_ours / 1024)) MB, $(mb "$webp_bytes") MB"
echo "ffmpeg PNGs + img2webp: ${t_img} s (img2webp alone ${t_img_only} s), peak RSS $((m_img / 1024)) MB," \
     "$(mb "$(stat -c %s "$WORK/results/img2webp.webp")") MB"
echo "time ratio vistrel / (ffmpeg + img2webp): $(ratio "$t_ours" "$t_img")"

fi
if [[ " $CASES " == *" w "* ]]; then
echo
echo "== (w) 300 x 1080p -> WebP fitted for Pixiv (16 MB, 500 frames), against img2webp of the kept frames at the kept size"
read -r t_ours m_ours c_ours < <(measure "$CLI" --json --no-progress --lang en -f webp -m site --site pixiv_ugoira \
    -o "$WORK/run" "$anim_video")
steps=$(grep -c '^WebP compression: ' "$WORK/stderr.txt" || true)
cp "$(json "d['inputs'][0]['animation']['path']")" "$WORK/results/w-vistrel.webp"
w_quality=$(json "d['inputs'][0]['metadata']['animation_quality']['quality']")
w_count=$(json "d['inputs'][0]['metadata']['animation_quality']['frame_count']")
w_duration=$(json "d['inputs'][0]['metadata']['animation_frame_duration_ms']")
IFS=, read -r w_w w_h < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 \
    "$WORK/results/w-vistrel.webp" 2> /dev/null || echo 0,0)
# ffprobe gives 0,0 for animated WebP; webpinfo prints "Canvas size 1920 x 1080".
[[ "$w_w" -gt 0 ]] 2> /dev/null || read -r w_w w_h < <(webpinfo "$WORK/results/w-vistrel.webp" |
    awk '/Canvas size/ {print $3, $5; exit}')
webp_fit_run() {
  frames_of "$anim_video" "$WORK/run/frames"
  mkdir -p "$WORK/run/scaled"
  ffmpeg -loglevel error -y -i "$WORK/run/frames/%06d.png" -vf "scale=${w_w}:${w_h}:flags=lanczos" -start_number 0 \
      "$WORK/run/scaled/%06d.png"
  img2webp -lossy -q "$w_quality" -m 4 -d "$w_duration" -loop 0 -o "$WORK/run/img2webp.webp" \
      "$WORK/run/scaled"/*.png > /dev/null
  cp "$WORK/run/img2webp.webp" "$WORK/results/w-img2webp.webp"
}
export -f webp_fit_run frames_of
export w_w w_h w_quality w_duration WORK anim_video
read -r t_img m_img c_img < <(measure bash -c webp_fit_run)
echo "vistrel-cli: ${t_ours} s (CPU ${c_ours} s), peak RSS $((m_ours / 1024)) MB, ${steps} step(s);" \
     "kept $(mb "$(stat -c %s "$WORK/results/w-vistrel.webp")") MB, ${w_count} frames at ${w_w}x${w_h}, quality ${w_quality}"
echo "ffmpeg PNGs + scale + img2webp -q ${w_quality} -m 4 (one encode of the kept frames): ${t_img} s (CPU ${c_img} s)," \
     "peak RSS $((m_img / 1024)) MB, $(mb "$(stat -c %s "$WORK/results/w-img2webp.webp")") MB"
echo "time ratio vistrel / (ffmpeg + img2webp): $(ratio "$t_ours" "$t_img")"
fi
if [[ " $CASES " == *" c "* ]]; then
echo
echo "== (c) 150 noisy 1080p stills -> Pixiv still limit (30 MB)"
read -r t_ours m_ours _ < <(measure "$CLI" --lang en --no-progress -f jpg -m site --site pixiv_ugoira -o "$WORK/run" \
    "$still_video")
total=$(du -cb "$WORK"/run/*/*.jpg | tail -1 | cut -f1)
echo "vistrel-cli: ${t_ours} s, peak RSS $((m_ours / 1024)) MB, $(ls "$WORK"/run/*/*.jpg | wc -l) stills," \
     "$(mb "$total") MB in the end; $(grep -c 'trial scale' "$WORK/stdout.txt") scale(s) tried"
fi

[[ -n "$SKIP_MEMORY" ]] && exit 0
echo
echo "== (m) 1,000 x 1080p fitted (manual preset, 64 MB, 1,000 frames): peak memory"
long_video=$(make_video anim_1000 1000)
for format in gif webp; do
  read -r t_ours m_ours _ < <(measure "$CLI" --json --no-progress -f "$format" -m site --site manual --max-frames 1000 \
      --max-size 64 -o "$WORK/run" "$long_video")
  echo "$format: ${t_ours} s, peak RSS $((m_ours / 1024)) MB," \
       "$(mb "$(json "d['inputs'][0]['animation']['size_bytes']")") MB," \
       "$(json "d['inputs'][0]['metadata']['animation_quality']")"
done
