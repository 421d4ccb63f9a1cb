#!/usr/bin/env bash
# run_console_demo.sh RUN_DIR ASSET_DIR SCRIPT GP2X_RUN DEMO - runs the demo on
# the system's SDL and the console model in a fresh RUN_DIR holding its four
# assets, driven by the button script SCRIPT; its standard output and error go
# to RUN_DIR/stdout.txt and RUN_DIR/stderr.txt, its snapshots into RUN_DIR.
set -euo pipefail
run=$1 assets=$2 script=$3 gp2x_run=$4 demo=$5
rm -rf "$run"
mkdir -p "$run"
cp "$assets"/{image.bmp,font.ttf,music.mp3,sound.wav} "$run/"
cd "$run"
unset SDL_VIDEODRIVER
MMSP2_SCRIPT=$script MMSP2_REPORT_VIOLATIONS=1 SDL_AUDIODRIVER=dummy \
  "$gp2x_run" "$demo" >stdout.txt 2>stderr.txt
