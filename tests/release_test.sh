#!/bin/sh
# The release is the same wherever it is written: project(VERSION), the top
# entry of NEWS (the upstream changelog) and of debian/changelog, and the
# two entries' dates.
# Usage: release_test.sh VERSION SOURCE_DIR
set -eu
version=$1 source=$2
news=$(head -n1 "$source/NEWS")
debian=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion 2>/dev/null ||
  sed -n '1s/^strelka (\([^)]*\)).*/\1/p' "$source/debian/changelog")
[ "$news" = "strelka $version ($(echo "$news" | sed -n 's/.*(\(.*\))$/\1/p'))" ] ||
  { echo "NEWS begins \"$news\", not with strelka $version"; exit 1; }
[ "$debian" = "$version" ] || { echo "debian/changelog is at $debian, not $version"; exit 1; }
news_date=$(echo "$news" | sed -n 's/.*(\(.*\))$/\1/p')
debian_date=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$source/debian/changelog" | head -n1)" +%F)
[ "$news_date" = "$debian_date" ] || { echo "NEWS dates $version $news_date, debian/changelog $debian_date"; exit 1; }
echo "release $version of $news_date in project(VERSION), NEWS and debian/changelog"
