#!/usr/bin/env bash
# Assembles a runnable system root: the demo root's files (with the system's own icon
# font, /lib/icons.ttf, made by tools/make-icons.cpp) plus the other font roles copied
# from Debian's font packages into /lib (a symlink to a host path would resolve inside
# the root, so the fonts are copied).
#   tools/make-root.sh <source root> <target root>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: tools/make-root.sh <source root> <target root>" >&2
  exit 2
fi
src=$1
dst=$2
case "$(realpath -m "$dst")" in
  / | /etc* | /usr* | /bin* | /sbin* | /lib* | /boot* | /proc* | /sys* | /dev* | /home | /root | /tmp | /var | /run)
    echo "make-root: refusing to assemble a root at $dst" >&2
    exit 2
    ;;
esac
mkdir -p "$dst"
if [ -d "$src" ]; then
  cp -a "$src"/. "$dst"/
else
  echo "make-root: $src not found; the root holds fonts only" >&2
fi
mkdir -p "$dst/lib"
font() {
  local from=$1 to=$2
  if [ -f "$from" ]; then
    cmp -s "$from" "$dst/lib/$to" 2>/dev/null || cp "$from" "$dst/lib/$to"
  else
    echo "make-root: $from not found (font role $to left out)" >&2
  fi
}
dj=/usr/share/fonts/truetype/dejavu
font $dj/DejaVuSans.ttf sans.ttf
font $dj/DejaVuSansMono.ttf mono.ttf
font $dj/DejaVuSans-Bold.ttf bold.ttf
font $dj/DejaVuSerif.ttf serif.ttf
font $dj/DejaVuSerif-Bold.ttf serifb.ttf
font /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf symbols.ttf
# No emoji role: Debian's only emoji font (Noto Color Emoji, 10.9 MB of colour bitmaps)
# is over the font engine's 4 MiB limit; emoji come from the symbols role. A copy left by
# an earlier assembly is removed.
rm -f "$dst/lib/emoji.ttf"
