#pragma once

// What Qt's own widgets would leave in the user's settings store.

namespace marrowick {

// Qt's file dialog reads its history when it is built, through QSettings in
// the host's own store. On Windows that store is the registry, where
// QSettings opens HKEY_CURRENT_USER\Software\QtProject\OrganizationDefaults
// for writing even to read it, and so creates the key, although nothing is
// ever written there (the dialogs are never destroyed). Nothing in Qt turns
// that off. A scope of this kind removes again, when it ends, those of the
// two keys that were not there when it began and are still empty. Elsewhere
// reading writes nothing, and it does nothing.
class SettingsKeysKeptAsFound {
  public:
    SettingsKeysKeptAsFound();
    ~SettingsKeysKeptAsFound();
    SettingsKeysKeptAsFound(const SettingsKeysKeptAsFound&) = delete;
    SettingsKeysKeptAsFound& operator=(const SettingsKeysKeptAsFound&) = delete;

#ifdef _WIN32
  private:
    bool hadProjectKey_;
    bool hadDefaultsKey_;
#endif
};

}  // namespace marrowick
