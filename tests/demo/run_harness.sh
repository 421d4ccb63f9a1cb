#!/usr/bin/env bash
# Runs the demo under vantrel-demo-harness with demo.script in a fresh folder:
# it must reach the hand-over, print every step through "Closing font...",
# and leave the six screenshots that the script asks for.
set -euo pipefail
harness=$1 assets=$2 script=$3
run=$(mktemp -d /tmp/vantrel-demo-run-XXXXXX)
trap 'rm -rf "$run"' EXIT
cp "$assets"/{image.bmp,font.ttf,music.mp3,sound.wav} "$run/"
cd "$run"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VANTREL_DEMO_SCRIPT=$script ${TEST_RUN:-} "$harness" > out.txt
[ "$(head -n 1 out.txt)" = $'Initializating SDL...\t\t\t\tOK' ] || { echo "unexpected start:"; cat out.txt; exit 1; }
[ "$(tail -n 1 out.txt)" = $'Closing font...\t\t\t\tOK' ] || { echo "unexpected end:"; cat out.txt; exit 1; }
shots=$(ls screenshot*.bmp | wc -l)
[ "$shots" -eq "$(grep -c '^[0-9]* *screenshot' "$script")" ] || { echo "$shots screenshots"; exit 1; }
