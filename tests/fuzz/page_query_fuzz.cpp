// Any bytes as the page's query: either read into values within their ranges or refused with a
// reason, and either way written as JSON whose strings are closed and hold no raw control bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/effect_table.h"
#include "web/page_query.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view search(reinterpret_cast<const char*>(data), size);
  const PageQueryResult result = ParsePageQuery(search);
  Require(result.query.has_value() != !result.refusal.empty());
  if (result.query) {
    const PageQuery& query = *result.query;
    Require(query.frame <= kLastStillFrame);
    Require(query.scene >= 1 && query.scene <= static_cast<int>(Effects().size()));
    Require(query.captureSeconds <= static_cast<std::uint32_t>(DemoSeconds()) + 1);
    Require(query.musicSeconds <= static_cast<std::uint32_t>(DemoSeconds()) + 1);
    Require((query.mode == PageMode::Still) == !query.effect.empty());
  }
  const std::string json = PageQueryJson(result);
  Require(json.front() == '{' && json.back() == '}');
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    Require(static_cast<unsigned char>(json[i]) >= 0x20);
    if (json[i] == '\\') {
      Require(inString && i + 1 < json.size());
      ++i;
    } else if (json[i] == '"') {
      inString = !inString;
    }
  }
  Require(!inString);
  return 0;
}
