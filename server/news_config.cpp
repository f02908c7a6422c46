/*
 * Loads the news file into one complete reply per language, so a lookup only has to choose one.
 * Loading is all or nothing: the first bad key, value or picture name ends it with a reason that
 * names the place. Each language starts as a copy of the fallback reply, which carries the picture
 * base, and its entry overwrites the fields it gives.
 */
#include "server/news_config.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace kx::server {

namespace {

using json = nlohmann::json;

// Reads one language's entry into a reply; the reason it cannot, or empty.
std::string readLanguage(const json& entry, NewsReply& reply) {
  // A failure can leave the reply partly filled; the caller then drops it.
  if (!entry.is_object()) return "not an object";
  for (const auto& [key, value] : entry.items()) {
    std::string* text = key == "newsText"           ? &reply.newsText
                        : key == "newsLinkURL"      ? &reply.newsLinkURL
                        : key == "newsLinkCaption"  ? &reply.newsLinkCaption
                        : key == "interstitial"     ? &reply.interstitialFile
                        : key == "banner"           ? &reply.bannerFile
                        : key == "adClickURL"       ? &reply.adClickURL
                                                    : nullptr;
    if (text) {
      if (!value.is_string()) return key + ": not a text";
      *text = value.get<std::string>();
    } else if (key == "newsId") {
      // Refuses negative numbers and those written with a fraction, such as -1 or 3.5; 0 passes.
      if (!value.is_number_unsigned()) return key + ": not a whole number";
      reply.newsId = value.get<std::int64_t>();
    } else if (key == "forceCustomAds") {
      if (!value.is_boolean()) return key + ": not true or false";
      reply.forceCustomAds = value.get<bool>();
    } else {
      return key + ": unknown key";
    }
  }
  // An empty name means no picture and is let through, though isBareFileName itself refuses it.
  for (const std::string* file : {&reply.interstitialFile, &reply.bannerFile}) {
    if (!file->empty() && !isBareFileName(*file)) return "picture \"" + *file + "\": not a bare file name";
  }
  // Encoded only to see whether it can be; the result is thrown away. It runs after the loop so
  // that every field is in place.
  if (!encodeNewsReply(reply)) return "a text holds the reply separator";
  return {};
}

}  // namespace

bool isBareFileName(const std::string& name) {
  // Refusing a leading dot rules out "." and "..", and the character set below has no slash, so a
  // name cannot lead out of its folder.
  return !name.empty() && name.size() <= 100 && name[0] != '.' &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
         });
}

NewsConfig::NewsConfig(std::string pictureBaseURL) { none_.pictureBaseURL = std::move(pictureBaseURL); }

std::optional<NewsConfig> NewsConfig::load(const std::string& path, const std::string& defaultPictureBaseURL,
                                           std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With false as the last argument a syntax error gives a discarded value instead of an
  // exception.
  const json root = json::parse(text.str(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = path + ": not a JSON object";
    return std::nullopt;
  }
  NewsConfig config(defaultPictureBaseURL);
  // This pass only checks "languages" and leaves reading it for later: the replies copy the
  // picture base, and nlohmann::json goes through keys in sorted order, "languages" before
  // "pictureBaseURL".
  for (const auto& [key, value] : root.items()) {
    if (key == "pictureBaseURL" && value.is_string()) {
      config.none_.pictureBaseURL = value.get<std::string>();
    } else if (key != "languages" || !value.is_object()) {
      error = path + ": " + key + ": unknown key or wrong kind of value";
      return std::nullopt;
    }
  }
  // Checked here so that a bad base is reported as such, not as a fault of the first language, and
  // is found even when no languages are given.
  if (!encodeNewsReply(config.none_)) {
    error = path + ": pictureBaseURL holds the reply separator";
    return std::nullopt;
  }
  const json languages = root.value("languages", json::object());
  for (const auto& [lang, entry] : languages.items()) {
    NewsReply reply = config.none_;
    const std::string reason = readLanguage(entry, reply);
    if (!reason.empty()) {
      error = path + ": languages." + lang + ": " + reason;
      return std::nullopt;
    }
    config.byLanguage_[lang] = std::move(reply);
  }
  return config;
}

const NewsReply& NewsConfig::replyFor(const std::string& lang) const {
  // With "en" and "de" configured, "fr" gets the "en" reply; without "en" it gets none_. The
  // reference stays valid as long as this object lives unchanged.
  auto it = byLanguage_.find(lang);
  if (it == byLanguage_.end()) it = byLanguage_.find("en");
  return it == byLanguage_.end() ? none_ : it->second;
}

}  // namespace kx::server
