// The read-only machine-wide registry: keys and typed values under HKEY_LOCAL_MACHINE.
//
// There is no system registry on this platform, so it is read from an INI file through QSettings.
// Each key is a section named by its path under the root, with backslashes between the parts; each
// value is an entry of that section. An entry's text says the value's type:
//
//   [SOFTWARE\Microsoft\Shared Tools\MSINFO]
//   PATH=text:/usr/bin/sysinfo --summary    type 1, the text and a closing NUL
//   Home=expand:$HOME/tools                 type 2, the text and a closing NUL
//   Count=dword:42                          type 4, 4 bytes little-endian (decimal, or 0x hexadecimal)
//   Raw=hex(3):de,ad,be,ef                  any type by number, exactly the bytes given ("hex(1):" is empty)
//   Plain=/usr/bin/sysinfo                  no known prefix: type 1, like text:
//   Tool=installed:/usr/bin/a --x | /usr/bin/b    type 1, the first command whose program is installed
//
// An installed: entry lists commands separated by "|"; it reads as the first whose program is an absolute
// path to an executable file (see firstInstalledCommand), and as absent when none is. So one file, the same
// on every machine, names whichever of several tools the machine has.
//
// Key and value names match without regard to case, as in the system's registry. A key exists when
// it holds at least one value or key. Entries follow QSettings' INI rules: quote an entry that holds
// a comma (unquoted, QSettings splits it into items, which are read back joined by ", ") and double
// each backslash inside an entry. Text is stored as UTF-8.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSettings;

namespace platform {

namespace registry {

using Root = std::uint32_t;
using Handle = std::uint32_t;
using Status = long;

inline constexpr Root kHkeyLocalMachine = 0x80000002u;

// Value types, numbered as the system numbers them.
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kText = 1;
inline constexpr std::uint32_t kExpandText = 2;
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kNumber32 = 4;

// Status codes, numbered as the system numbers them.
inline constexpr Status kSuccess = 0;
inline constexpr Status kFileNotFound = 2;   // no such key or value
inline constexpr Status kInvalidHandle = 6;  // a handle that is not open
inline constexpr Status kInvalidData = 13;   // an entry whose text does not fit its type
inline constexpr Status kMoreData = 234;     // the caller's buffer is too small

}  // namespace registry

class MachineRegistry {
  public:
    // Reads the INI file at iniPath; a missing file is an empty registry.
    explicit MachineRegistry(QString iniPath);
    ~MachineRegistry();
    MachineRegistry(const MachineRegistry&) = delete;
    MachineRegistry& operator=(const MachineRegistry&) = delete;

    // kestrivane/registry.ini in the first system configuration folder that has one (XDG_CONFIG_DIRS,
    // /etc/xdg by default), else in the first system configuration folder. Never the user's own folder:
    // these values are the machine's.
    static QString defaultPath();
    const QString& path() const { return path_; }

    // Opens keyName (parts separated by backslashes) under root for reading. On success *handle is an
    // open handle that closeKey must be given back.
    registry::Status openKey(registry::Root root, const std::string& keyName, registry::Handle* handle);

    // Reads the value valueName of an open key. On entry *size is the capacity of data in bytes; on
    // return it is the value's size in bytes, also when the buffer was too small (kMoreData, data left
    // untouched). type, data and size may each be null to skip them; a null data only asks the size.
    registry::Status queryValue(registry::Handle handle, const std::string& valueName, std::uint32_t* type,
                                unsigned char* data, std::uint32_t* size) const;

    registry::Status closeKey(registry::Handle handle);

    // Keys opened and not yet closed.
    int openHandleCount() const { return static_cast<int>(open_.size()); }
    // Every key opened so far, in order, by the name the caller gave.
    const std::vector<std::string>& keysOpened() const { return keysOpened_; }

  private:
    struct OpenKey;

    QString path_;
    std::unique_ptr<QSettings> settings_;
    std::map<registry::Handle, std::unique_ptr<OpenKey>> open_;
    registry::Handle nextHandle_ = 0x100;
    std::vector<std::string> keysOpened_;
};

// The registry in use: the one at MachineRegistry::defaultPath() unless another was installed.
MachineRegistry& machineRegistry();
void installMachineRegistry(std::shared_ptr<MachineRegistry> replacement);

}  // namespace platform
