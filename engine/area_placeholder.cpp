// Keeps an engine area's library non-empty until its first source lands.
namespace {
[[maybe_unused]] constexpr int kAreaPlaceholder = 0;
}
