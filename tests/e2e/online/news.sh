#!/usr/bin/env bash
# A korvalux-server of its own on 127.0.0.1 with a news item and two house-ad pictures, and a sim
# script run twice on one documents folder: the first start downloads the pictures and shows the
# news, the second finds them read.
#   news.sh SERVER SIM FIRST_SCRIPT SECOND_SCRIPT PICTURE
set -euo pipefail
server=$1 sim=$2 first=$3 second=$4 picture=$5
setup=$(mktemp -d /tmp/kx-news-XXXXXX)
mkdir -p "$setup/pictures"
cp "$picture" "$setup/pictures/banner_house.png"
cp "$picture" "$setup/pictures/house_full.png"
cat >"$setup/news.json" <<'JSON'
{"languages": {"en": {"newsId": 3, "newsText": "NEW SHAPES ARE COMING|STAY TUNED",
                      "newsLinkURL": "https://example.invalid/news", "newsLinkCaption": "MORE",
                      "interstitial": "house_full.png", "banner": "banner_house.png",
                      "adClickURL": "https://example.invalid/offer", "forceCustomAds": false}}}
JSON
server_options="--config $setup/news.json --pictures $setup/pictures"
source "$(dirname "$0")/server.sh"
trap 'finish; rm -rf "$setup"' EXIT

rm -rf news_docs
KORVALUX_SERVER="$address" "$sim" "$first"
KORVALUX_SERVER="$address" "$sim" "$second"
