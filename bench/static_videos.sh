# Sourced by the benchmark scripts: 1080p30 clips where most pixels never
# change, made once into the given media folder from the pan's picture.
# Needs ffmpeg and ImageMagick (bash scripts/install-deps.sh --bench).
# shellcheck source=bench/pan_video.sh
source "$(dirname "${BASH_SOURCE[0]}")/pan_video.sh"

# 8 s: a small busy element (a moving test pattern with noise, 320 x 240)
# gliding over a still, detailed picture.
make_sprite_video() {  # media_folder name
  local path="$1/$2.mp4"
  if [[ ! -f "$path" ]]; then
    make_pan_video "$1" pan_240 > /dev/null  # makes the picture
    ffmpeg -loglevel error -y -loop 1 -framerate 30 -i "$1/pan_picture.png" \
        -f lavfi -i "testsrc2=size=320x240:rate=30" -t 8 -filter_complex \
        "[0:v]crop=1920:1080:1400:900,format=yuv420p[bg];[1:v]noise=alls=20:allf=t[fg];[bg][fg]overlay=x='100+1400*t/8':y='420+260*sin(t*1.3)':shortest=1" \
        -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$path"
  fi
  echo "$path"
}

# 10 s: a still interface (panels, a toolbar, labels) with a pointer moving
# about and a line of text typed into a field, as a screen recording shows.
make_screen_video() {  # media_folder name
  local path="$1/$2.mp4" ui="$1/screen_ui.png" pointer="$1/screen_pointer.png"
  if [[ ! -f "$path" ]]; then
    convert -size 1920x1080 xc:'#eceff1' \
        -fill '#37474f' -draw 'rectangle 0,0 1919,56' \
        -fill '#ffffff' -draw 'rectangle 40,96 460,1040' -draw 'rectangle 500,96 1880,1040' \
        -fill '#cfd8dc' -draw 'rectangle 540,140 1840,200' \
        -fill '#1e88e5' -draw 'roundrectangle 1640,960 1840,1010 8,8' \
        -font DejaVu-Sans -pointsize 22 -fill '#263238' \
        -draw "text 70,140 'Projects'" -draw "text 70,190 'Inbox  (12)'" -draw "text 70,240 'Drafts'" \
        -draw "text 70,290 'Archive'" -draw "text 70,340 'Settings'" \
        -draw "text 560,260 'Subject'" -draw "text 560,420 'Recipients: team@example.org, design@example.org'" \
        -fill '#ffffff' -draw "text 1690,994 'Send'" -fill '#ffffff' -pointsize 26 -draw "text 30,38 'Mail'" \
        "$ui"
    convert -size 28x40 xc:none -fill white -stroke black -strokewidth 2 \
        -draw 'polygon 2,2 2,34 10,26 16,38 21,36 15,24 26,24' "$pointer"
    local text="Quarterly report: figures attached, review by Friday please" typed="" filters="" i
    for ((i = 1; i <= ${#text}; i++)); do
      typed=${text:0:i}
      filters+="drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:fontsize=30:fontcolor=0x263238:x=560:y=150:text='${typed//:/\\:}':enable='between(t,$(awk -v i="$i" 'BEGIN {printf "%.3f,%.3f", 1 + i * 0.13, 1 + (i + 1) * 0.13}'))',"
    done
    filters+="drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:fontsize=30:fontcolor=0x263238:x=560:y=150:text='${text//:/\\:}':enable='gte(t,$(awk -v n="${#text}" 'BEGIN {printf "%.3f", 1 + (n + 1) * 0.13}'))'"
    ffmpeg -loglevel error -y -loop 1 -framerate 30 -i "$ui" -loop 1 -framerate 30 -i "$pointer" -t 10 \
        -filter_complex "[0:v]format=yuv420p,$filters[bg];[bg][1:v]overlay=x='300+1300*(0.5-0.5*cos(t*0.7))':y='200+600*(0.5-0.5*cos(t*0.45))'" \
        -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$path"
  fi
  echo "$path"
}
