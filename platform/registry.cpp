#include "platform/registry.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/app_title.h"
#include "platform/installed_command.h"

namespace platform {

namespace {

struct Value {
    std::uint32_t type = registry::kNone;
    std::vector<unsigned char> bytes;
};

std::vector<unsigned char> textBytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::vector<unsigned char> bytes(utf8.begin(), utf8.end());
    bytes.push_back(0);  // stored with its closing NUL, as the system stores text values
    return bytes;
}

std::optional<Value> number32(const QString& text) {
    const QString digits = text.trimmed();
    bool ok = false;
    std::uint32_t number = digits.toUInt(&ok, 0);
    if (!ok) {
        // The unsigned reading refuses a minus sign, so a negative decimal is read as signed and
        // keeps its bits: -1 becomes 0xffffffff.
        const int negative = digits.toInt(&ok, 10);
        if (!ok) return std::nullopt;
        number = static_cast<std::uint32_t>(negative);
    }
    Value value{registry::kNumber32, {}};
    // Lowest byte first, whatever the host's own order: 42 gives 2a 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        value.bytes.push_back(static_cast<unsigned char>(number >> shift));
    return value;
}

// "hex(T):aa,bb,..."
std::optional<Value> rawBytes(const QString& text) {
    const qsizetype close = text.indexOf(QStringLiteral("):"));
    if (close < 0) return std::nullopt;
    bool ok = false;
    // The caller has matched the four characters "hex(", so the type starts at 4: in
    // "hex(3):de,ad" close is 5 and one character, "3", is taken.
    const std::uint32_t type = text.mid(4, close - 4).trimmed().toUInt(&ok, 0);
    if (!ok) return std::nullopt;
    Value value{type, {}};
    const QString list = text.mid(close + 2).trimmed();
    // Splitting an empty text would give one empty item, which fails as a number, so the empty
    // value returns here.
    if (list.isEmpty()) return value;
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString digits = item.trimmed();
        const uint byte = digits.toUInt(&ok, 16);
        // Two digits at most keep the number within a byte. One bad or empty item, as after a
        // trailing comma, rejects the whole entry.
        if (!ok || digits.size() > 2) return std::nullopt;
        value.bytes.push_back(static_cast<unsigned char>(byte));
    }
    return value;
}

// An entry is either a value, or kInvalidData for text that does not fit its type, or kFileNotFound for
// a list of commands none of which is installed here.
struct Parsed {
    registry::Status status = registry::kSuccess;
    Value value;
};

std::optional<Value> parseTyped(const QString& text) {
    if (text.startsWith(QStringLiteral("text:"))) return Value{registry::kText, textBytes(text.mid(5))};
    if (text.startsWith(QStringLiteral("expand:")))
        return Value{registry::kExpandText, textBytes(text.mid(7))};
    if (text.startsWith(QStringLiteral("dword:"))) return number32(text.mid(6));
    if (text.startsWith(QStringLiteral("hex("))) return rawBytes(text);
    return Value{registry::kText, textBytes(text)};
}

Parsed parseEntry(const QVariant& entry) {
    const QString text = entry.typeId() == QMetaType::QStringList
                             ? entry.toStringList().join(QStringLiteral(", "))
                             : entry.toString();
    if (text.startsWith(QStringLiteral("installed:"))) {
        const auto command = firstInstalledCommand(text.mid(10));
        if (!command) return {registry::kFileNotFound, {}};
        return {registry::kSuccess, Value{registry::kText, textBytes(*command)}};
    }
    const auto value = parseTyped(text);
    if (!value) return {registry::kInvalidData, {}};
    return {registry::kSuccess, *value};
}

// Returns the name as spelt in the file, which the later QSettings lookups are given. Of names
// differing only in case, the first listed wins.
std::optional<QString> findIgnoringCase(const QStringList& names, const QString& wanted) {
    const auto found = std::find_if(names.begin(), names.end(), [&](const QString& name) {
        return name.compare(wanted, Qt::CaseInsensitive) == 0;
    });
    if (found == names.end()) return std::nullopt;
    return *found;
}

// Lists what sits directly under a group path ("" for the top).
template <class List>
QStringList under(QSettings& settings, const QString& group, List list) {
    // The group stays in force until endGroup; left open, it would be put in front of every later
    // path.
    settings.beginGroup(group);
    QStringList names = (settings.*list)();
    settings.endGroup();
    return names;
}

}  // namespace

struct MachineRegistry::OpenKey {
    QString group;  // the key's path in the INI file, as spelt there
};

// settings_ is built from path_, since iniPath has been moved from by then; path_ must stay
// declared before settings_.
MachineRegistry::MachineRegistry(QString iniPath)
    : path_(std::move(iniPath)), settings_(std::make_unique<QSettings>(path_, QSettings::IniFormat)) {}

// Defined here because the unique_ptr members need the full QSettings and OpenKey types to delete
// them.
MachineRegistry::~MachineRegistry() = default;

QString MachineRegistry::defaultPath() {
    const QString relative = QStringLiteral("/%1/registry.ini").arg(QString::fromLatin1(kApplicationTitle));
    QStringList system = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    system.removeAll(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    for (const QString& folder : system)
        if (QFileInfo(folder + relative).isFile()) return folder + relative;
    return (system.isEmpty() ? QStringLiteral("/etc/xdg") : system.first()) + relative;
}

registry::Status MachineRegistry::openKey(registry::Root root, const std::string& keyName,
                                          registry::Handle* handle) {
    // Recorded before the checks, so names that fail to open are listed too.
    keysOpened_.push_back(keyName);
    if (!handle) return registry::kInvalidHandle;
    *handle = 0;
    if (root != registry::kHkeyLocalMachine) return registry::kFileNotFound;

    settings_->sync();  // pick up a file changed since the last look
    QString group;
    // For software\microsoft and a section [SOFTWARE\Microsoft], group becomes SOFTWARE, then
    // SOFTWARE/Microsoft. An empty name skips the loop and opens the top.
    for (const QString& part : QString::fromStdString(keyName).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        // QSettings separates groups with a slash, so a part containing one cannot name a single
        // key.
        if (part.contains(QLatin1Char('/'))) return registry::kFileNotFound;
        const auto found = findIgnoringCase(under(*settings_, group, &QSettings::childGroups), part);
        if (!found) return registry::kFileNotFound;
        group = group.isEmpty() ? *found : group + QLatin1Char('/') + *found;
    }
    *handle = nextHandle_++;
    open_.emplace(*handle, std::make_unique<OpenKey>(OpenKey{group}));
    return registry::kSuccess;
}

registry::Status MachineRegistry::queryValue(registry::Handle handle, const std::string& valueName,
                                             std::uint32_t* type, unsigned char* data,
                                             std::uint32_t* size) const {
    const auto key = open_.find(handle);
    if (key == open_.end()) return registry::kInvalidHandle;
    if (data && !size) return registry::kInvalidData;

    const QString wanted = QString::fromStdString(valueName);
    if (wanted.contains(QLatin1Char('/')) || wanted.contains(QLatin1Char('\\')))
        return registry::kFileNotFound;
    const QString& group = key->second->group;
    const auto name = findIgnoringCase(under(*settings_, group, &QSettings::childKeys), wanted);
    if (!name) return registry::kFileNotFound;
    const Parsed parsed =
        parseEntry(settings_->value(group.isEmpty() ? *name : group + QLatin1Char('/') + *name));
    if (parsed.status != registry::kSuccess) return parsed.status;
    const Value& value = parsed.value;

    if (type) *type = value.type;
    const auto needed = static_cast<std::uint32_t>(value.bytes.size());
    if (data && needed > *size) {
        *size = needed;
        return registry::kMoreData;
    }
    if (data && needed > 0) std::memcpy(data, value.bytes.data(), needed);
    if (size) *size = needed;
    return registry::kSuccess;
}

registry::Status MachineRegistry::closeKey(registry::Handle handle) {
    return open_.erase(handle) == 1 ? registry::kSuccess : registry::kInvalidHandle;
}

namespace {

std::shared_ptr<MachineRegistry>& current() {
    static std::shared_ptr<MachineRegistry> instance;
    return instance;
}

}  // namespace

MachineRegistry& machineRegistry() {
    if (!current()) current() = std::make_shared<MachineRegistry>(MachineRegistry::defaultPath());
    return *current();
}

// Handles belong to the registry that opened them and do not carry over. A reference from
// machineRegistry() dangles after this unless someone else shares ownership of the old one.
// Installing null makes the next call build the default again.
void installMachineRegistry(std::shared_ptr<MachineRegistry> replacement) {
    current() = std::move(replacement);
}

}  // namespace platform
