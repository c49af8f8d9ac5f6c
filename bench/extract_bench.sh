#!/usr/bin/env bash
# Times vistrel-cli against ffmpeg extracting the same frames of H.264 videos
# to JPEG: (a) every frame, (b) every second, (c) the final frame only.
# Prints wall-time ratios (median of RUNS runs) and peak RSS of each side.
#
#   bash bench/extract_bench.sh [RUNS]        (default 3 runs)
#
# Needs the bench tools: bash scripts/install-deps.sh --bench
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-3}
CLI=${CLI:-build/vistrel-cli}
WORK=${WORK:-bench/out/extract}
mkdir -p "$WORK/media"

make_video() {  # name size seconds
  local path="$WORK/media/$1.mp4"
  [[ -f "$path" ]] || ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=$2:rate=30" -t "$3" \
      -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 "$path"
  echo "$path"
}

# Runs a command RUNS times; prints "median_seconds max_rss_kb".
measure() {
  local times=() rss=0
  for ((i = 0; i < RUNS; i++)); do
    rm -rf "$WORK/run"
    mkdir -p "$WORK/run"
    local out
    /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" > /dev/null 2>&1
    out=$(tail -1 "$WORK/time.txt")
    times+=("${out% *}")
    local r=${out#* }
    ((r > rss)) && rss=$r
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$median $rss"
}

row() {  # label video ours... -- ffmpeg...
  local label=$1 video=$2
  shift 2
  local ours=() theirs=()
  while [[ $1 != "--" ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  read -r t_ours m_ours < <(measure "${ours[@]}")
  read -r t_ff m_ff < <(measure "${theirs[@]}")
  local ratio
  ratio=$(awk -v a="$t_ours" -v b="$t_ff" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
  printf '%-34s %8.2f s %8.2f s %7sx %8d MB %8d MB\n' "$label $(basename "$video" .mp4)" "$t_ours" "$t_ff" "$ratio" \
      $((m_ours / 1024)) $((m_ff / 1024))
}

videos=(
  "$(make_video 1080p_30s 1920x1080 30)"
  "$(make_video 720p_30s 1280x720 30)"
  "$(make_video 1080p_5min 1920x1080 300)"
  "$(make_video 720p_5min 1280x720 300)"
)

printf '%-34s %10s %10s %8s %11s %11s\n' "case" "vistrel" "ffmpeg" "ratio" "RSS ours" "RSS ffmpeg"
for v in "${videos[@]}"; do
  row "(a) every frame" "$v" "$CLI" --quiet --no-progress -o "$WORK/run" "$v" -- \
      ffmpeg -loglevel error -i "$v" -q:v 2 "$WORK/run/%06d.jpg"
  row "(b) every 1 s" "$v" "$CLI" --quiet --no-progress -o "$WORK/run" --unit time -i 1 "$v" -- \
      ffmpeg -loglevel error -i "$v" -vf "select=not(mod(n\,30))" -fps_mode vfr -q:v 2 "$WORK/run/%06d.jpg"
  row "(c) final frame" "$v" "$CLI" --quiet --no-progress -o "$WORK/run" -m final "$v" -- \
      ffmpeg -loglevel error -sseof -1 -i "$v" -update 1 -q:v 2 "$WORK/run/last.jpg"
done
