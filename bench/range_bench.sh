#!/usr/bin/env bash
# A range far into a long video, against ffmpeg seeking to the same place:
#   (a) 3 s from minute 4 of a 5-minute 1080p H.264 video (x264's own keyframe
#       interval of 250 frames, B-frames) as every-frame JPEG stills, against
#       ffmpeg -ss 240 -i VIDEO -t 3 -q:v 2 writing JPEG;
#   (g) the same 3 s as a GIF fitted for X, against ffmpeg -ss 240 -t 3
#       writing the PNG frames plus one gifski encode of the kept frames at
#       the kept size.
# The two sides run in turns, RUNS times each; the figures are medians of
# wall time (/usr/bin/time) and the largest peak RSS. Then the frames are
# checked for (a): the same number on both sides, the same presentation
# times (ours from the JSON summary, ffmpeg's from its showinfo lines, both
# against ffprobe's list of the source frames inside [240, 243)), and each of
# our stills closest (PSNR) to ffmpeg's still in the same place rather than
# to its neighbours. CASES="a" or "g" picks a case (default "a g").
#
#   bash bench/range_bench.sh [RUNS]        (default 5 runs)
#
# Needs the bench tools (bash scripts/install-deps.sh --bench) and, for (g),
# gifski: see the header of bench/animation_bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-5}
CLI=${CLI:-build/vistrel-cli}
WORK=${WORK:-bench/out/range}
GIFSKI=${GIFSKI:-bench/out/gifski/package/bin/debian/gifski}
CASES=${CASES:-a g}
START=240
LENGTH=3
mkdir -p "$WORK/media" "$WORK/results"

video="$WORK/media/1080p_5min.mp4"
[[ -f "$video" ]] || ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" -t 300 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$video"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

# Runs one command in a fresh $WORK/run; prints "seconds max_rss_kb".
run_once() {
  rm -rf "$WORK/run"
  mkdir -p "$WORK/run"
  /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" > "$WORK/stdout.txt" 2> "$WORK/stderr.txt" ||
    echo "warning: $1 failed, see $WORK/stderr.txt" >&2
  tail -1 "$WORK/time.txt"
}

# label -- ours... -- theirs...: both in turns, medians and the ratio.
row() {
  local label=$1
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
  local a b
  a=$(median "${t_ours[@]}")
  b=$(median "${t_ff[@]}")
  printf '%-44s %8.2f s %8.2f s %7sx %8d MB %8d MB\n' "$label" "$a" "$b" "$(ratio "$a" "$b")" \
      $((m_ours / 1024)) $((m_ff / 1024))
}

header() { printf '%-44s %10s %10s %8s %11s %11s\n' "case" "vistrel" "peer" "ratio" "RSS ours" "RSS peer"; }

# The presentation times of the source frames in [START, START + LENGTH), from ffprobe.
source_times() {
  ffprobe -v error -read_intervals "$((START - 5))%+$((LENGTH + 10))" -select_streams v:0 \
      -show_entries frame=pts_time -of csv=p=0 "$video" |
    awk -v s="$START" -v e="$((START + LENGTH))" '$1 + 0 >= s - 1e-6 && $1 + 0 < e - 1e-6 {printf "%.6f\n", $1}'
}

# Per-frame PSNR of our stills from number `ours_start` against ffmpeg's from `theirs_start`.
psnr_pairs() {  # ours_folder theirs_folder ours_start theirs_start
  local stats="$WORK/check/psnr_$3_$4.txt"
  ffmpeg -loglevel error -y -framerate 1 -start_number "$3" -i "$1/frame_%06d.jpg" \
      -framerate 1 -start_number "$4" -i "$2/%06d.jpg" -lavfi "psnr=stats_file=$stats:shortest=1" -f null - || true
  awk '{for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) {sub("psnr_avg:", "", $i); print $i}}' "$stats"
}

check_frames() {
  echo "== frames of (a): ours against ffmpeg's"
  rm -rf "$WORK/check" && mkdir -p "$WORK/check/theirs"
  "$CLI" --json --quiet --no-progress --lang en -o "$WORK/check/ours" --start "$START" --duration "$LENGTH" \
      "$video" > "$WORK/check/ours.json"
  ffmpeg -hide_banner -nostats -loglevel info -ss "$START" -i "$video" -t "$LENGTH" -vf showinfo -q:v 2 \
      "$WORK/check/theirs/%06d.jpg" 2> "$WORK/check/theirs.log"
  local expected ours theirs ours_first ours_last
  source_times > "$WORK/check/source_times.txt"
  expected=$(wc -l < "$WORK/check/source_times.txt")
  ours=$(python3 -c "import json; print(len(json.load(open('$WORK/check/ours.json'))['inputs'][0]['files']))")
  read -r ours_first ours_last < <(python3 -c "
import json; r = json.load(open('$WORK/check/ours.json'))['inputs'][0]['range']
print('%.6f %.6f' % (r['first_frame_seconds'], r['last_frame_seconds']))")
  theirs=$(ls "$WORK/check/theirs" | wc -l)
  # showinfo also sees the frames that -t then leaves out: the first ones are those written.
  grep -o 'pts_time:[0-9.]*' "$WORK/check/theirs.log" | cut -d: -f2 | head -n "$theirs" |
    awk -v s="$START" '{printf "%.6f\n", $1 + s}' > "$WORK/check/theirs_times.txt"
  echo "source frames in [$START, $((START + LENGTH))): $expected, $(head -1 "$WORK/check/source_times.txt")" \
       "to $(tail -1 "$WORK/check/source_times.txt") s"
  echo "vistrel-cli: $ours stills, first $ours_first s, last $ours_last s"
  echo "ffmpeg:      $theirs stills, first $(head -1 "$WORK/check/theirs_times.txt") s," \
       "last $(tail -1 "$WORK/check/theirs_times.txt") s"
  local verdict=same
  [[ $ours == "$expected" && $theirs == "$expected" ]] || verdict=different
  # showinfo prints five decimals.
  paste "$WORK/check/source_times.txt" "$WORK/check/theirs_times.txt" |
    awk '{d = $1 - $2; if (d < 0) d = -d; if (NF != 2 || d > 1e-4) bad++} END {exit bad > 0}' || verdict=different
  [[ $ours_first == "$(head -1 "$WORK/check/source_times.txt")" ]] || verdict=different
  [[ $ours_last == "$(tail -1 "$WORK/check/source_times.txt")" ]] || verdict=different
  # Each still is closest to ffmpeg's still in the same place: our still k
  # against theirs of frame k, k + 1 and k - 1 (their files count from 1).
  local folder closer
  folder=$(dirname "$(python3 -c "import json; print(json.load(open('$WORK/check/ours.json'))['inputs'][0]['files'][0])")")
  psnr_pairs "$folder" "$WORK/check/theirs" 0 1 > "$WORK/check/same.txt"
  psnr_pairs "$folder" "$WORK/check/theirs" 0 2 > "$WORK/check/next.txt"
  psnr_pairs "$folder" "$WORK/check/theirs" 1 1 > "$WORK/check/previous.txt"
  python3 - "$WORK/check" > "$WORK/check/closer.txt" <<'PY'
import sys
folder = sys.argv[1]
same, nxt, prev = ([float(x) for x in open(folder + '/' + n + '.txt')] for n in ('same', 'next', 'previous'))
ok = sum(1 for k, p in enumerate(same)
         if (k >= len(nxt) or p > nxt[k] + 3) and (k == 0 or k - 1 >= len(prev) or p > prev[k - 1] + 3))
print('PSNR to the still in the same place %.1f dB on average, to the next %.1f dB, to the one before %.1f dB'
      % (sum(same) / len(same), sum(nxt) / len(nxt), sum(prev) / len(prev)))
print(ok)
PY
  head -1 "$WORK/check/closer.txt"
  closer=$(tail -1 "$WORK/check/closer.txt")
  echo "stills at least 3 dB closer to the one in the same place than to both neighbours: $closer of $ours"
  [[ $closer == "$ours" ]] || verdict=different
  echo "verdict: the same frames with the same times: $verdict"
  echo
}

if [[ " $CASES " == *" a "* ]]; then
  header
  row "(a) 3 s from 4:00, every frame, JPEG" -- "$CLI" --quiet --no-progress -o "$WORK/run" \
      --start "$START" --duration "$LENGTH" "$video" -- \
      ffmpeg -loglevel error -ss "$START" -i "$video" -t "$LENGTH" -q:v 2 "$WORK/run/%06d.jpg"
  echo
  check_frames
fi

if [[ " $CASES " == *" g "* ]]; then
  [[ -x "$GIFSKI" ]] || chmod +x "$GIFSKI"
  # What we keep decides what gifski is asked to make: the same frames at the same size and rate.
  "$CLI" --json --quiet --no-progress --lang en -f gif -m site --site x_twitter -o "$WORK/results/gif" \
      --start "$START" --duration "$LENGTH" "$video" > "$WORK/results/gif.json"
  read -r kept count fps < <(python3 -c "
import json; d = json.load(open('$WORK/results/gif.json'))['inputs'][0]
print(d['animation']['path'], d['metadata']['animation_quality']['frame_count'], d['metadata']['animation_fps'])")
  IFS=, read -r out_w out_h < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$kept")
  echo "kept: $count frames at ${out_w}x${out_h}, $fps fps, $(stat -c %s "$kept") bytes"
  # The frames the fitting kept, spread over the range as it spreads them.
  selected=$(python3 -c "
n, t = $((LENGTH * 30)), $count
idx = list(range(n)) if n <= 1 or t >= n else [0] if t <= 1 else [round(i * (n - 1) / (t - 1)) for i in range(t)]
print(' '.join('$WORK/run/frames/%06d.png' % (i + 1) for i in idx))")
  cat > "$WORK/peer.sh" <<EOF
set -e
mkdir -p "$WORK/run/frames"
ffmpeg -loglevel error -ss $START -i "$video" -t $LENGTH "$WORK/run/frames/%06d.png"
"$GIFSKI" --quiet --no-sort --fps $fps -W $out_w -H $out_h -o "$WORK/run/gifski.gif" $selected
EOF
  header
  row "(g) 3 s from 4:00, GIF fitted for X" -- "$CLI" --quiet --no-progress -f gif -m site --site x_twitter \
      -o "$WORK/run" --start "$START" --duration "$LENGTH" "$video" -- bash "$WORK/peer.sh"
fi
