#!/usr/bin/env bash
# Starts the window again and again under a real window manager and clicks
# "Crop Settings..." once per start, the way a user would: checks that the
# crop dialog opens, closes it and ends the program. A click that opens
# nothing is kept with a screenshot, then five more clicks across the button
# show whether the window still answers.
#
#   scripts/crop_button_click_loop.sh [BUILD_DIR] [ROUNDS]
#
# Needs xvfb-run, openbox, xdotool and ImageMagick (`import`, `convert`).
# Every round starts from a fresh copy of the program in a temporary folder
# (every other round without settings.ini, as a first start), in Japanese or English by turns, with an
# image sequence or a video given on the command line or chosen in the
# "Add Images" file dialog, and clicks after a delay from 0 to 2 s.
# VISTREL_LOOP_SHOTS names a folder for screenshots of the failures
# (default: the temporary folder, removed at the end). Exit status 1 when a
# click was lost.
set -euo pipefail

build=$(realpath "${1:-build}")
rounds=${2:-40}

if [[ -z ${VISTREL_LOOP_INNER:-} ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/vistrel-click-loop.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  export VISTREL_LOOP_INNER=1 VISTREL_LOOP_WORK=$work
  status=0
  xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$build" "$rounds" || status=$?
  exit "$status"
fi

work=$VISTREL_LOOP_WORK
shots=${VISTREL_LOOP_SHOTS:-$work/shots}
mkdir -p "$shots" "$work/inputs/seq"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  convert -size 640x360 "xc:rgb($((i * 20)),90,140)" "$work/inputs/seq/frame_$i.png"
done
# One animated input for the video rounds; the dialog reads it as it reads a video.
convert -delay 10 -size 320x240 xc:red xc:green xc:blue "$work/inputs/clip.gif"

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

# Title of the crop dialog per language.
declare -A dialog_title=([ja]="手動クロップ設定" [en]="Manual Crop Settings")
inputs_ways=(folder files dialog video)
delays=(0 0.2 0.5 1 2)

# The button row lies under the input list: its buttons' centres are this far
# below the list's last white row. Across the row, the crop button (the last,
# right-aligned) and "Add Images" are at these distances from the window's
# left edge at its start width (1200 px).
row_below_list=16
declare -A crop_x=([ja]=676 [en]=676)
declare -A add_images_x=([ja]=399 [en]=354)

# The y of the button row in the window: below the lowest white pixel of the
# upper half of the crop button's column, which is the list's background.
button_row_y() {  # window language
  import -window "$1" "$work/window.png" 2>/dev/null
  local bottom
  bottom=$(convert "$work/window.png" -crop "1x450+${crop_x[$2]}+0" +repage txt:- |
    awk -F'[,:]' '/#FFFFFF/ { y = $2 } END { print y + 0 }')
  echo $((bottom + row_below_list))
}

# The crop dialog's window, once it shows; names are compared whole, since
# xdotool's pattern matching is not reliable for Japanese titles.
find_dialog() {  # pid title seconds
  local deadline=$((SECONDS + $3)) w
  while ((SECONDS <= deadline)); do
    for w in $(xdotool search --onlyvisible --pid "$1" --name . 2>/dev/null); do
      [[ $(xdotool getwindowname "$w") == "$2" ]] && echo "$w" && return 0
    done
    sleep 0.1
  done
  return 1
}

declare -A row_y
lost=0
for ((round = 1; round <= rounds; round++)); do
  language=$([[ $((round % 4)) == 0 ]] && echo en || echo ja)
  way=${inputs_ways[$(((round / 2) % ${#inputs_ways[@]}))]}
  delay=${delays[$((round % ${#delays[@]}))]}
  app=$work/app
  rm -rf "$app"
  mkdir -p "$app"
  cp "$build/vistrel" "$app/"
  [[ -f $build/app.ico ]] && cp "$build/app.ico" "$app/"
  # Every other round is a first start: no settings.ini, the language from the locale.
  locale=$([[ $language == ja ]] && echo ja_JP.UTF-8 || echo en_US.UTF-8)
  if ((round % 2)); then printf '[General]\nLanguage=%s\n' "$language" >"$app/settings.ini"; fi

  args=()
  case $way in
    folder) args=("$work/inputs/seq") ;;
    files) args=("$work"/inputs/seq/frame_{1,2,3,4,5,6,7,8,9,10,11,12}.png) ;;
    video) args=("$work/inputs/clip.gif") ;;
  esac
  (cd "$work" && LANG=$locale LC_ALL= exec "$app/vistrel" "${args[@]}") >"$work/app.log" 2>&1 &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name Vistrel | head -1)
  cx=${crop_x[$language]}
  # Measured once per language and way of adding, on a settled window, so
  # that later rounds can click as early as a user might.
  # Adding images may change the output format and so the list's height:
  # the row is measured again after the file dialog.
  measure_row() {  # key
    if [[ -z ${row_y[$1]:-} ]]; then
      sleep 1
      row_y[$1]=$(button_row_y "$window" "$language")
    fi
    cy=${row_y[$1]}
  }
  measure_row "$language-$([[ $way == dialog ]] && echo empty || echo "$way")"

  if [[ $way == dialog ]]; then
    xdotool mousemove --window "$window" "${add_images_x[$language]}" "$cy" click 1
    sleep 1
    xdotool type --delay 5 "$work/inputs/seq/"
    xdotool key Return
    sleep 0.3
    names=""
    for i in 1 2 3 4 5 6 7 8 9 10 11 12; do names+="\"frame_$i.png\" "; done
    xdotool type --delay 2 "$names"
    xdotool key Return
    sleep 1.5
    measure_row "$language-$way"
  fi

  sleep "$delay"
  xdotool mousemove --window "$window" "$cx" "$cy" click 1
  title=${dialog_title[$language]}
  if dialog=$(find_dialog "$pid" "$title" 5); then
    echo "round $round ($language, $way, click at $cx,$cy after ${delay}s): \"$(xdotool getwindowname "$dialog")\" opened"
    xdotool windowactivate --sync "$dialog" key Escape 2>/dev/null || xdotool key Escape
    sleep 0.5
  else
    lost=$((lost + 1))
    import -window root "$shots/lost_round_${round}.png"
    answered=no
    for dx in -30 -15 0 15 30; do
      xdotool mousemove --window "$window" $((cx + dx)) "$cy" click 1
      if dialog=$(find_dialog "$pid" "$title" 2); then
        answered="after a later click at dx=$dx"
        break
      fi
    done
    echo "round $round ($language, $way, click at $cx,$cy after ${delay}s): CLICK LOST; dialog $answered"
    [[ -n ${dialog:-} ]] && xdotool windowactivate --sync "$dialog" key Escape 2>/dev/null || true
  fi
  kill -TERM "$pid" 2>/dev/null || true
  timeout 10 tail --pid="$pid" -f /dev/null || kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done

kill "$wm" 2>/dev/null || true
echo "$rounds rounds, $lost click(s) lost"
[[ $lost == 0 ]]
