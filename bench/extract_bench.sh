#!/usr/bin/env bash
# Times vistrel-cli against ffmpeg extracting the same frames of H.264 videos
# to JPEG: (a) every frame, (b) every second, (c) the final frame only.
# Prints wall-time ratios (median of RUNS runs) and peak RSS of each side.
#
#   bash bench/extract_bench.sh [RUNS]        (default 3 runs)
#
# CASES picks the cases (default "a b c"), VIDEOS the media by name
# (default "1080p_30s 720p_30s 1080p_5min 720p_5min").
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

# Runs one command once; prints "seconds max_rss_kb".
run_once() {
  rm -rf "$WORK/run"
  mkdir -p "$WORK/run"
  /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" > /dev/null 2>&1
  tail -1 "$WORK/time.txt"
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# The two sides run in turns, so that drifting load on the machine weighs on
# both alike; each side's figure is the median of RUNS runs.
row() {  # label video ours... -- ffmpeg...
  local label=$1 video=$2
  shift 2
  local ours=() theirs=()
  while [[ $1 != "--" ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local t_ours=() t_ff=() m_ours=0 m_ff=0 t m
  for ((i = 0; i < RUNS; i++)); do
    read -r t m < <(run_once "${ours[@]}")
    t_ours+=("$t"); ((m > m_ours)) && m_ours=$m
    read -r t m < <(run_once "${theirs[@]}")
    t_ff+=("$t"); ((m > m_ff)) && m_ff=$m
  done
  local a b ratio
  a=$(median "${t_ours[@]}")
  b=$(median "${t_ff[@]}")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
  printf '%-34s %8.2f s %8.2f s %7sx %8d MB %8d MB\n' "$label $(basename "$video" .mp4)" "$a" "$b" "$ratio" \
      $((m_ours / 1024)) $((m_ff / 1024))
}

CASES=${CASES:-a b c}
VIDEOS=${VIDEOS:-1080p_30s 720p_30s 1080p_5min 720p_5min}
declare -A sizes=([1080p]=1920x1080 [720p]=1280x720)
declare -A seconds=([30s]=30 [5min]=300)

printf '%-34s %10s %10s %8s %11s %11s\n' "case" "vistrel" "ffmpeg" "ratio" "RSS ours" "RSS ffmpeg"
for name in $VIDEOS; do
  v=$(make_video "$name" "${sizes[${name%_*}]}" "${seconds[${name#*_}]}")
  if [[ " $CASES " == *" a "* ]]; then row "(a) every frame" "$v" "$CLI" --quiet --no-progress -o "$WORK/run" "$v" -- \
      ffmpeg -loglevel error -i "$v" -q:v 2 "$WORK/run/%06d.jpg"; fi
  if [[ " $CASES " == *" b "* ]]; then row "(b) every 1 s" "$v" "$CLI" --quiet --no-progress -o "$WORK/run" --unit time -i 1 "$v" -- \
      ffmpeg -loglevel error -i "$v" -vf "select=not(mod(n\,30))" -fps_mode vfr -q:v 2 "$WORK/run/%06d.jpg"; fi
  if [[ " $CASES " == *" c "* ]]; then row "(c) final frame" "$v" "$CLI" --quiet --no-progress -o "$WORK/run" -m final "$v" -- \
      ffmpeg -loglevel error -sseof -1 -i "$v" -update 1 -q:v 2 "$WORK/run/last.jpg"; fi
done
