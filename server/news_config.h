// The news item and the house-ad configuration per language, read from a JSON file:
//
//   {"pictureBaseURL": "http://host:port/pictures/",
//    "languages": {"en": {"newsId": 3, "newsText": "...", "newsLinkURL": "", "newsLinkCaption": "",
//                         "interstitial": "house.png", "banner": "banner_house.png",
//                         "adClickURL": "https://...", "forceCustomAds": false},
//                  "de": {...}}}
//
// Every key is optional; an unknown key, a picture name with a folder part or a text holding the
// reply separator makes the file unusable.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "protocol/layouts.h"

namespace kx::server {

class NewsConfig {
 public:
  // No news and no house ads, pictures at the given base.
  explicit NewsConfig(std::string pictureBaseURL);

  // The file's configuration; nothing, with the reason in `error`, when it cannot be used.
  static std::optional<NewsConfig> load(const std::string& path, const std::string& defaultPictureBaseURL,
                                        std::string& error);

  // The reply for a language, English when the language has none, empty fields when neither has.
  const NewsReply& replyFor(const std::string& lang) const;

 private:
  std::map<std::string, NewsReply> byLanguage_;
  NewsReply none_;
};

// A name that stands for a file of the folder itself: not empty, no separator, not "." or "..", no
// leading dot, and only letters, digits, "-", "_" and ".".
bool isBareFileName(const std::string& name);

}  // namespace kx::server
