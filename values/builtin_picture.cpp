// FORMAT and DEFORMAT through the picture engine. A filter formats every record through
// the same picture, so the last compiled picture is kept and reused while its text stays
// the same.
#include <variant>

#include "values/builtin_calls.h"
#include "values/picture.h"

namespace cantaro::values {
namespace {

const Picture& CachedPicture(const std::string& text) {
  struct Cache {
    std::string text;
    Picture picture;
    bool filled = false;
  };
  static Cache cache;
  if (!cache.filled || cache.text != text) {
    cache.picture = CompilePicture(text);
    cache.text = text;
    cache.filled = true;
  }
  return cache.picture;
}

}  // namespace

ExprValue CallPictureFunction(FunctionCode code, std::span<const ExprValue> arguments) {
  if (code == FunctionCode::kDeformat) {
    std::string text = ToText(arguments[0]);
    if (arguments.size() < 2) return DeformatText(text);
    return DeformatText(text, CachedPicture(ToText(arguments[1])));
  }
  const Picture& picture = CachedPicture(ToText(arguments[1]));
  const ExprValue& value = arguments[0];
  if (const auto* i = std::get_if<int32_t>(&value)) return FormatValue(*i, picture);
  if (const auto* r = std::get_if<double>(&value)) return FormatValue(*r, picture);
  return FormatValue(std::string_view(std::get<std::string>(value)), picture);
}

}  // namespace cantaro::values
