# Sourced by the benchmark scripts: an 8 s 1080p30 camera pan across a large
# detailed picture (5000 x 3400: a plasma fractal, a photograph-like texture,
# under a Mandelbrot detail), made once into the given media folder.
# Needs ffmpeg and ImageMagick (bash scripts/install-deps.sh --bench).
make_pan_video() {  # media_folder name
  local path="$1/$2.mp4" picture="$1/pan_picture.png"
  if [[ ! -f "$path" ]]; then
    if [[ ! -f "$picture" ]]; then
      convert -seed 7 -size 5000x3400 plasma:fractal -blur 0x0.6 "$1/plasma.png"
      ffmpeg -loglevel error -y -i "$1/plasma.png" -f lavfi \
          -i "mandelbrot=s=2500x1700:start_x=-0.743643887:start_y=0.131825904:start_scale=0.02:end_pts=1" \
          -filter_complex "[0:v]format=rgb24[p];[1:v]scale=5000:3400:flags=lanczos,format=rgb24,eq=saturation=0.5[m];[p][m]blend=all_mode=overlay:all_opacity=0.55" \
          -frames:v 1 "$picture"
      rm -f "$1/plasma.png"
    fi
    ffmpeg -loglevel error -y -loop 1 -framerate 30 -i "$picture" -t 8 -vf "crop=1920:1080:x='t*380':y='t*160'" \
        -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p "$path"
  fi
  echo "$path"
}
