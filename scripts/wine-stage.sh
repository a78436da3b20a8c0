#!/usr/bin/env bash
# The Windows package under Wine, against the native build:
#   0. the ports on the real calls (pipes, posted messages, the help library
#      loaded from where its control is registered), and the version
#      resource of every library and program against ktr --version;
#   1. a few lines through ZRT45CC.dll's MCC4 entry points, compared byte for
#      byte with the native library's planes;
#   2. the driver installed in Wine's spooler (files, driver, a printer on a
#      file port, then the driver's own installation event in a second process);
#   3. DrvDeviceCapabilities and DrvConvertDevMode with a handle of that
#      printer, compared with the native answers on a printer of the native
#      store;
#   4. the sample label printed on that printer through ZRT45GD.dll's exports
#      and the colour engine, its command stream compared byte for byte with
#      the one the native ktr print writes;
#   5. the document sheet under Xvfb through DrvDocumentPropertySheets (for
#      the printer on the simulated printer's port, whose jobs Wine's spooler
#      writes to a file), the
#      cut page driven with window messages, a PNG of every page kept in
#      build-windows/wine-stage/shots; the colour page's adjustment dialog
#      driven (its balance ramps sampled on the screen, the cyan bar paged
#      to -50 and found in the device mode handed back), emulation switched
#      on and the emulation-target dialog shown, and the receipt-colour
#      registration dialog's template, each as a PNG there too; the utility
#      page, dialog 402 from its Z button, the head alignment 5110 from its
#      H button and the detail alignment's template, and its C button
#      answered Yes, whose cleaning job is compared byte for byte with ktr
#      maintain's.
#   5b. the printer sheet through DrvDevicePropertySheets for a printer on
#      the simulated printer's socket port (status through ZRT45GS.dll over
#      Winsock): its utility page with every button shown, each dialog its
#      buttons open and the first question of each operation that asks one,
#      the head alignment taken through its steps to a set on the printer's
#      long default paper and its detail dialog opened from the Detail
#      button that the set enables, then the document sheet's pages and
#      the paper page's settings list (396), all at 96 and at 144 dpi, a PNG of
#      each (dpi96-*, dpi144-*); the step fails when a text or group box
#      shows empty, or when the sheet's buttons are not where its frame
#      puts them.
#   6. installer.exe under Xvfb: install from a media folder (its message
#      boxes answered), the shell links read back, a second run handed to the
#      installed copy, and the uninstall through the temporary copy.
#   7. the status monitor ZRT45SM.exe under Xvfb for that printer on a raw
#      socket port of the native simulated printer: its state read through
#      ZRT45PC.dll, a fault made to show, pictures of its window and about
#      box, and its auto-start shell link made and removed; the window hidden
#      behind its notification-area icon and brought back by a double click
#      on it (the area pictured where Wine shows one), and a second start
#      handing over to the running monitor.
#   8. the paper-side pages under Xvfb, the sheet opened in preferences mode:
#      a favourite saved in dialog 8000 and applied again, the settings list
#      (396) copied to the clipboard, the about box, a user paper added
#      through ZRT45CP's dialog, printing over a form file on the
#      stored-forms page, the layout page's slider and page order; a PNG of
#      each and the device mode handed back checked.
# Usage: scripts/wine-stage.sh NATIVE_BUILD WINDOWS_BUILD
set -euo pipefail
source=$(realpath "$(dirname "$0")/..")
native=$(realpath "${1:-build}")
windows=$(realpath "${2:-build-windows}")
out=$windows/wine-stage
rm -rf "$out"
mkdir -p "$out/shots"

export WINEPREFIX=$out/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
winpath() { printf 'Z:%s' "${1//\//\\}"; }
host=$windows/bin/ktr_wine_host.exe
touch "$windows/bin/ZRT45SH.chm" # the help file stands outside the package

step() { printf -- '--- %s (at %ds)\n' "$*" "$SECONDS"; }

step "ZRT45GD.dll imports LoadOneString2 from ZRT45UI.dll"
x86_64-w64-mingw32-objdump -p "$windows/bin/ZRT45GD.dll" |
  awk '/DLL Name:/ { dll = $3 } dll == "ZRT45UI.dll" && $NF == "LoadOneString2" { found = 1 } END { exit !found }'
echo "imported"

step "Wine prefix"
timeout 300 wineboot --init >/dev/null 2>&1 || true

step "ports: named pipes, posted messages and the help library"
timeout 60 wine "$host" ports

step "one version: every library and program against ktr --version"
version=$("$native/bin/ktr" --version)
timeout 60 wine "$host" versions "$(winpath "$windows/bin")" "${version#ktr }"

step "colour engine: MCC4 planes, Wine against native"
"$native/bin/ktr_wine_host" mcc4 "$native/bin" "$out/mcc4-native.bin"
timeout 120 wine "$host" mcc4 "$(winpath "$windows/bin")" "$(winpath "$out/mcc4-wine.bin")"
cmp "$out/mcc4-native.bin" "$out/mcc4-wine.bin"
echo "identical: $(stat -c %s "$out/mcc4-native.bin") bytes"

# A simulated printer for the sheets: the second printer, LabelNet, is on
# its raw socket port, so that the utility page talks to it through
# ZRT45GS.dll over Winsock; Wine's spooler writes that port's jobs to a file.
start_simulator() { # NAME: its address in $address, its process in $simulator
  simulator_log=$out/$1.log
  "$native/bin/ktr" printer simulate --listen 127.0.0.1:0 --state "$out/$1-state" \
    --output "$out/$1-output" 2>"$simulator_log" &
  simulator=$!
  address=
  for _ in $(seq 100); do
    address=$(sed -n 's/.*listening on //p' "$simulator_log")
    [ -n "$address" ] && break
    sleep 0.1
  done
  [ -n "$address" ] || { cat "$simulator_log"; exit 1; }
}
start_simulator sheet-printer
sheet_simulator=$simulator
trap 'kill "$sheet_simulator" 2>/dev/null || true' EXIT
sheet_port=socket://$address

step "driver installed in Wine's spooler"
timeout 120 wine "$host" setup "$(winpath "$windows/bin")" Label "$(winpath "$out/stream-wine.prn")"
timeout 120 wine "$host" setup "$(winpath "$windows/bin")" LabelNet "$sheet_port"
timeout 120 wine "$host" install Label
timeout 120 wine "$host" install LabelNet
timeout 60 wine reg add 'HKCU\Software\Wine\Printing\Spooler' /v "$sheet_port" /d "$out/stream-net.prn" /f >/dev/null

step "capabilities and default device mode, Wine against native"
KTR_STORE=$out/native-store.db "$native/bin/ktr" printer add Label --port "$out/stream-native.prn" >/dev/null
KTR_STORE=$out/native-store.db "$native/bin/ktr_wine_host" caps "$native/bin" Label "$out/caps-native.bin"
timeout 120 wine "$host" caps "$(winpath "$windows/bin")" Label "$(winpath "$out/caps-wine.bin")"
cmp "$out/caps-native.bin" "$out/caps-wine.bin"
echo "identical: $(stat -c %s "$out/caps-native.bin") bytes"

step "sample label through ZRT45GD.dll and the colour engine, Wine against native"
convert "$source/samples/label.png" "$out/label.ppm"
KTR_STORE=$out/native-store.db "$native/bin/ktr" print "$out/label.ppm" --printer Label >/dev/null
timeout 120 wine "$host" print Label "$(winpath "$out/label.ppm")"
cmp "$out/stream-native.prn" "$out/stream-wine.prn"
echo "identical: $(stat -c %s "$out/stream-native.prn") bytes"

step "document sheet under Xvfb"
# The sheet's C button sends its cleaning job to the printer's port: the
# label streams are kept aside, so the port files hold that job alone.
mv "$out/stream-native.prn" "$out/label-native.prn"
mv "$out/stream-wine.prn" "$out/label-wine.prn"
# The steps before ran without a display; a Wine server still up from them
# would keep that display-less desktop for the sheet.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
# Windows left to Wine alone here and in the printer sheet's step: with no
# window manager under Xvfb, Wine would otherwise wait 2 s at each dialog's
# end for one to answer.
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
wineserver -w 2>/dev/null || true
timeout 180 xvfb-run -a -s "-screen 0 1024x768x24" \
  wine "$host" sheet "$(winpath "$windows/bin")" LabelNet "$(winpath "$out/shots")"
for bmp in "$out"/shots/*.bmp; do
  convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done
ls "$out/shots"
wineserver -k 2>/dev/null || true

step "cleaning job from the utility page's C button, Wine against native"
KTR_STORE=$out/native-store.db "$native/bin/ktr" maintain Label cleaning --yes >/dev/null
cmp "$out/stream-native.prn" "$out/stream-net.prn"
echo "identical: $(stat -c %s "$out/stream-native.prn") bytes"

step "printer sheet and document sheet at 96 and at 144 dpi"
for dpi in 96 144; do
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  wineserver -w 2>/dev/null || true
  timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
    wine "$host" printer-sheet "$(winpath "$windows/bin")" LabelNet "$(winpath "$out/shots")" "dpi$dpi"
  wineserver -k 2>/dev/null || true
done
timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
timeout 60 wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null
wineserver -w 2>/dev/null || true
for bmp in "$out"/shots/dpi*.bmp; do
  convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done
ls "$out"/shots/dpi*
kill "$sheet_simulator" 2>/dev/null || true
wait "$sheet_simulator" 2>/dev/null || true
trap - EXIT

step "installer: install, shell links, uninstall through the temporary copy"
media=$out/installer-media
mkdir -p "$media"
cp "$windows/bin/installer.exe" "$media/installer.exe"
cp "$windows/bin/ZRT45SM.exe" "$media/ZRT45SM.exe"
cp "$source/README.md" "$media/readme.txt"
cat >"$media/setting.ini" <<'SETTINGS'
[INFO]
COMPANYNAME=Prismalane
[PRINTER_NAME]
PRINTER=KTR-9100E
[DIR_NAME]
INSTALL=Status Monitor
STARTMENU=
DESKTOP=
INSTALLPOINT=1
[FILE_NAME]
EXE=installer.exe
INI=setting.ini
FILE1=ZRT45SM.exe
FILE2=readme.txt
[SH_NAME]
SH_UNINST_MANUAL=Uninstall
FILE1=Status Monitor
FILE2=Read me
[MSG]
MSG_DKS=Create shortcuts on the desktop?
MSG_START_INST=Install the status monitor?
MSG_START_UNINST=Uninstall the status monitor?
MSG_START_UNINST2=The status monitor is installed.\nUninstall it?
MSG_FINISH_INST=Installation finished.
MSG_FINISH_UNINST=The status monitor is uninstalled.
MSG_UNINST_ERROR=A file is in use; close the status monitor and try again.
MSG_NOT_FOUND_FILES=Files to install are missing.
MSG_AUTHORITY=Installing needs administrator rights.
MSG_REBOOT=Restart the computer before installing.
SETTINGS
# No menu entries of this machine are made from the prefix's links.
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" \
  wine "$host" installer "$(winpath "$media")"
wineserver -k 2>/dev/null || true

step "status monitor: ZRT45SM.exe against the simulated printer, auto-start link, notification area, second start"
start_simulator simulator
trap 'kill "$simulator" 2>/dev/null || true' EXIT
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" timeout 180 xvfb-run -a -s "-screen 0 1024x768x24" \
  wine "$host" monitor "$(winpath "$windows/bin")" Label "socket://$address" "$(winpath "$out/shots")" \
  "State: stopped: operator action needed" &
monitor_step=$!
# Once the window shows the idle printer, the printer's cover opens.
for _ in $(seq 600); do
  [ -e "$out/shots/monitor-ready" ] || ! kill -0 "$monitor_step" 2>/dev/null && break
  sleep 0.1
done
if [ -e "$out/shots/monitor-ready" ]; then
  "$native/bin/ktr" printer fault "$address" cover-open
  touch "$out/shots/fault-sent"
fi
wait "$monitor_step"
kill "$simulator" 2>/dev/null || true
wait "$simulator" 2>/dev/null || true
trap - EXIT
rm -f "$out/shots/monitor-ready" "$out/shots/fault-sent"
for bmp in "$out"/shots/monitor-*.bmp; do
  convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done
# The notification area is a small strip: four times as large to be seen.
[ ! -e "$out/shots/monitor-tray.png" ] || convert "$out/shots/monitor-tray.png" -scale 400% "$out/shots/monitor-tray.png"
ls "$out"/shots/monitor-*
wineserver -k 2>/dev/null || true

step "paper-side pages under Xvfb: favourites, settings list, about box, custom paper, stored form, layout"
KTR_STORE=$out/native-store.db "$native/bin/ktr" form register "$out/label.ppm" --name Shelf -o "$out/form.ofe" >/dev/null
# Wine draws the window frames itself (no window manager under Xvfb), so
# that the pictures show the dialogs' captions; the server it starts ends
# before the display's run.
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
wineserver -w 2>/dev/null || true
timeout 180 xvfb-run -a -s "-screen 0 1024x768x24" \
  wine "$host" paper-dialogs "$(winpath "$windows/bin")" Label "$(winpath "$out/shots")" "$(winpath "$out/form.ofe")"
for bmp in "$out"/shots/*.bmp; do
  convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done
ls "$out/shots"
wineserver -k 2>/dev/null || true
