#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own.
set -u
root=${1:-.}
cd "$root" || exit 2

layer_of() {
  case "$1" in
    platform/core/*) echo "core 0" ;;
    formats/*) echo "formats 1" ;;
    outside/*) echo "outside 2" ;;
    foundation/ui/*) echo "foundation_ui 5" ;;
    foundation/*) echo "foundation 3" ;;
    study/*|abpm/*) echo "study 4" ;;
    platform/gui/*) echo "platform_gui 6" ;;
    components/*) echo "components 7" ;;
    render/*) echo "render 8" ;;
    emias/*) echo "emias 9" ;;
    reports/*|pages/*|dialogs/*|recorder/*) echo "ui 10" ;;
    shell/*) echo "shell 11" ;;
    app/*) echo "app 12" ;;
    dvxlink/*) echo "dvxlink 99" ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  read -r own rank <<<"$(layer_of "$file")"
  [ -n "${own:-}" ] || continue
  while IFS= read -r inc; do
    read -r other orank <<<"$(layer_of "$inc")"
    [ -n "${other:-}" ] || continue
    ok=1
    case "$own" in
      dvxlink) [[ "$other" =~ ^(core|formats|dvxlink)$ ]] || ok=0 ;;
      outside)
        if [ "$other" = outside ]; then
          [ "$(cut -d/ -f2 <<<"$file")" = "$(cut -d/ -f2 <<<"$inc")" ] || ok=0
        else
          [[ "$other" =~ ^(core|formats)$ ]] || ok=0
        fi ;;
      *)
        if [ "$other" = dvxlink ]; then
          # the program talks to the recorder library through its exported interface only
          { [ "$rank" -ge 10 ] && [[ "$inc" == dvxlink/api/* ]]; } || ok=0
        elif [ "$orank" -gt "$rank" ]; then
          ok=0
        fi ;;
    esac
    if [ $ok = 0 ]; then
      echo "layer violation: $file ($own) includes $inc ($other)"
      status=1
    fi
  done < <(grep -hoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" | sed -E 's/.*"([^"]+)"/\1/')
done < <(git ls-files -co --exclude-standard -- '*.h' '*.cpp' '*.c' 2>/dev/null || find . -name '*.h' -o -name '*.cpp')
[ $status = 0 ] && echo "layering: all includes point down"
exit $status
