#!/usr/bin/env bash
# Animation output and still fitting, against well-known peers, from the same
# 1080p videos:
#   (a) 300 frames to a GIF fitted to the X preset (15 MB, 350 frames,
#       1280 x 1080) by vistrel-cli, beside gifski 1.7.1 making a GIF of the
#       same frames at the same size: wall time, size, and SSIM/PSNR of each
#       GIF against the source frames scaled to that size;
#   (b) the same 300 frames to a lossy WebP at quality 75, method 3, against
#       img2webp -lossy -q 75 -m 3;
#   (c) 150 noisy 1080p stills fitted to Pixiv's 30 MB still limit;
#   (m) peak memory of a 1,000-frame 1080p input fitted as GIF and as WebP.
# Both sides start from the video: the peers' times include ffmpeg writing
# the PNG frames they read, ours includes extracting them. Times are single
# runs (RUNS to change) of /usr/bin/time; ratios are ours / theirs.
#
#   bash bench/animation_bench.sh [RUNS]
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
mkdir -p "$WORK/media"
[[ -x "$GIFSKI" ]] || chmod +x "$GIFSKI"

make_video() {  # name frames [filter]
  local path="$WORK/media/$1.mp4"
  [[ -f "$path" ]] || ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v "$2" \
      ${3:+-vf "$3"} -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$path"
  echo "$path"
}

# Runs a command RUNS times in a fresh $WORK/run; prints "median_seconds max_rss_kb".
measure() {
  local times=() rss=0
  for ((i = 0; i < RUNS; i++)); do
    rm -rf "$WORK/run"
    mkdir -p "$WORK/run"
    # time writes its figures as the last line of the command's stderr.
    /usr/bin/time -f "%e %M" "$@" > "$WORK/stdout.txt" 2> "$WORK/stderr.txt" ||
      echo "warning: $1 failed, see $WORK/stderr.txt" >&2
    local out
    out=$(tail -1 "$WORK/stderr.txt")
    times+=("${out% *}")
    local r=${out#* }
    ((r > rss)) && rss=$r
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$median $rss"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
mb() { awk -v b="$1" 'BEGIN {printf "%.2f", b / 1048576}'; }
json() { python3 -c "import json,sys; d=json.load(open('$WORK/stdout.txt')); print($1)"; }

# Extracts every frame of a video as PNG into a folder (what the peers read).
frames_of() {  # video folder
  mkdir -p "$2"
  ffmpeg -loglevel error -y -i "$1" -start_number 0 "$2/%06d.png"
}

# The positions our writer keeps for `target` of `count` frames.
selected_frames() {  # count target
  python3 -c "
n, t = $1, $2
idx = list(range(n)) if n <= 1 or t >= n else [0] if t <= 1 else [round(i * (n - 1) / (t - 1)) for i in range(t)]
print(' '.join(map(str, idx)))"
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

anim_video=$(make_video anim_300 300)
still_video=$(make_video stills_150 150 "noise=alls=24:allf=t")

echo "== (a) 300 x 1080p -> GIF for X (15 MB, 350 frames, 1280x1080)"
read -r t_ours m_ours < <(measure "$CLI" --json --no-progress -f gif -m site --site x_twitter -o "$WORK/run" "$anim_video")
cp "$WORK/stdout.txt" "$WORK/gif_summary.json"
gif_path=$(json "d['inputs'][0]['animation']['path']")
mkdir -p "$WORK/results"
cp "$gif_path" "$WORK/results/vistrel.gif"
gif_bytes=$(json "d['inputs'][0]['animation']['size_bytes']")
gif_count=$(json "d['inputs'][0]['metadata']['animation_quality']['frame_count']")
gif_scale=$(json "d['inputs'][0]['metadata']['animation_quality']['scale']")
gif_fps=$(json "d['inputs'][0]['metadata']['animation_fps']")
IFS=, read -r out_w out_h < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 \
    "$WORK/results/vistrel.gif")
echo "vistrel-cli: ${t_ours} s, peak RSS $((m_ours / 1024)) MB, $(mb "$gif_bytes") MB, ${gif_count} frames," \
     "scale ${gif_scale} (${out_w}x${out_h}), ${gif_fps} fps"

# The same frames, scaled to the output size, as the quality reference.
rm -rf "$WORK/all" "$WORK/reference" "$WORK/selected"
frames_of "$anim_video" "$WORK/all"
mkdir -p "$WORK/reference" "$WORK/selected"
i=0
for index in $(selected_frames 300 "$gif_count"); do
  name=$(printf '%06d.png' "$index")
  ln -s "$(realpath "$WORK/all/$name")" "$WORK/selected/$(printf '%06d.png' "$i")"
  i=$((i + 1))
done
ffmpeg -loglevel error -y -framerate 1 -start_number 0 -i "$WORK/selected/%06d.png" \
    -vf "scale=${out_w}:${out_h}:flags=lanczos" -start_number 0 "$WORK/reference/%06d.png"
echo "vistrel quality: $(quality_of "$WORK/results/vistrel.gif" "$WORK/reference")"

gifski_run() {
  frames_of "$anim_video" "$WORK/run/frames"
  local list=()
  for index in $(selected_frames 300 "$gif_count"); do list+=("$WORK/run/frames/$(printf '%06d.png' "$index")"); done
  "$GIFSKI" --quiet --no-sort --fps "$gif_fps" -W "$out_w" -H "$out_h" -o "$WORK/run/gifski.gif" "${list[@]}"
  cp "$WORK/run/gifski.gif" "$WORK/results/gifski.gif"
}
export -f gifski_run frames_of selected_frames
export anim_video gif_count gif_fps out_w out_h WORK GIFSKI
read -r t_ski m_ski < <(measure bash -c gifski_run)
ski_bytes=$(stat -c %s "$WORK/results/gifski.gif")
echo "gifski 1.7.1 (ffmpeg PNGs + gifski, same frames and size): ${t_ski} s, peak RSS $((m_ski / 1024)) MB," \
     "$(mb "$ski_bytes") MB"
echo "gifski quality:  $(quality_of "$WORK/results/gifski.gif" "$WORK/reference")"
echo "time ratio vistrel / gifski: $(ratio "$t_ours" "$t_ski")"

echo
echo "== (b) 300 x 1080p -> lossy WebP, quality 75, method 3"
read -r t_ours m_ours < <(measure "$CLI" --json --no-progress -f webp --webp-quality 75 -o "$WORK/run" "$anim_video")
webp_path=$(json "d['inputs'][0]['animation']['path']")
cp "$webp_path" "$WORK/results/vistrel.webp"
webp_bytes=$(json "d['inputs'][0]['animation']['size_bytes']")
webp_run() {
  frames_of "$anim_video" "$WORK/run/frames"
  img2webp -lossy -q 75 -m 3 -d 33 -loop 0 -o "$WORK/run/img2webp.webp" "$WORK/run/frames"/*.png > /dev/null
  cp "$WORK/run/img2webp.webp" "$WORK/results/img2webp.webp"
}
export -f webp_run
read -r t_img m_img < <(measure bash -c webp_run)
img_only() { img2webp -lossy -q 75 -m 3 -d 33 -loop 0 -o "$WORK/img2webp_only.webp" "$WORK/all"/*.png > /dev/null; }
export -f img_only
read -r t_img_only _ < <(measure bash -c img_only)
echo "vistrel-cli: ${t_ours} s, peak RSS $((m_ours / 1024)) MB, $(mb "$webp_bytes") MB"
echo "ffmpeg PNGs + img2webp: ${t_img} s (img2webp alone ${t_img_only} s), peak RSS $((m_img / 1024)) MB," \
     "$(mb "$(stat -c %s "$WORK/results/img2webp.webp")") MB"
echo "time ratio vistrel / (ffmpeg + img2webp): $(ratio "$t_ours" "$t_img")"

echo
echo "== (c) 150 noisy 1080p stills -> Pixiv still limit (30 MB)"
read -r t_ours m_ours < <(measure "$CLI" --lang en --no-progress -f jpg -m site --site pixiv_ugoira -o "$WORK/run" \
    "$still_video")
total=$(du -cb "$WORK"/run/*/*.jpg | tail -1 | cut -f1)
echo "vistrel-cli: ${t_ours} s, peak RSS $((m_ours / 1024)) MB, $(ls "$WORK"/run/*/*.jpg | wc -l) stills," \
     "$(mb "$total") MB in the end; $(grep -c 'trial scale' "$WORK/stdout.txt") scale(s) tried"

[[ -n "$SKIP_MEMORY" ]] && exit 0
echo
echo "== (m) 1,000 x 1080p fitted (manual preset, 64 MB, 1,000 frames): peak memory"
long_video=$(make_video anim_1000 1000)
for format in gif webp; do
  read -r t_ours m_ours < <(measure "$CLI" --json --no-progress -f "$format" -m site --site manual --max-frames 1000 \
      --max-size 64 -o "$WORK/run" "$long_video")
  echo "$format: ${t_ours} s, peak RSS $((m_ours / 1024)) MB," \
       "$(mb "$(json "d['inputs'][0]['animation']['size_bytes']")") MB," \
       "$(json "d['inputs'][0]['metadata']['animation_quality']")"
done
