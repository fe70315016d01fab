// What Qt's own widgets would leave in the user's settings store.
#include "ui/ToolkitSettings.h"

#ifdef _WIN32
#include "conversion/WindowsHeader.h"
#endif

namespace marrowick {

#ifdef _WIN32
namespace {

// The keys below HKEY_CURRENT_USER that QSettings creates to read the
// organization "QtProject" (Qt's own), the outer one first.
constexpr const wchar_t* kProjectKey = L"Software\\QtProject";
constexpr const wchar_t* kDefaultsKey = L"Software\\QtProject\\OrganizationDefaults";

bool UserKeyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Another program may have stored something there meanwhile: only a key
// without values and keys is removed.
void RemoveUserKeyIfEmpty(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD keys = 0;
    DWORD values = 0;
    const LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keys, nullptr, nullptr,
                                            &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && keys == 0 && values == 0) {
        RegDeleteKeyW(HKEY_CURRENT_USER, path);
    }
}

}  // namespace

SettingsKeysKeptAsFound::SettingsKeysKeptAsFound()
    : hadProjectKey_(UserKeyExists(kProjectKey)), hadDefaultsKey_(UserKeyExists(kDefaultsKey)) {}

SettingsKeysKeptAsFound::~SettingsKeysKeptAsFound() {
    // The inner key first: the outer one is empty only without it.
    if (!hadDefaultsKey_) RemoveUserKeyIfEmpty(kDefaultsKey);
    if (!hadProjectKey_) RemoveUserKeyIfEmpty(kProjectKey);
}
#else
SettingsKeysKeptAsFound::SettingsKeysKeptAsFound() = default;
SettingsKeysKeptAsFound::~SettingsKeysKeptAsFound() = default;
#endif

}  // namespace marrowick
