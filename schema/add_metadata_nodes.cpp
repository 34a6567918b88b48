#include "schema/add_metadata_nodes.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dbclient/parallel_for.h"
#include "failure/current_error.h"
#include "failure/failure.h"
#include "schema/metadata_type_name.h"

namespace Module1 {

namespace {

using dbclient::MetadataAttribute;
using dbclient::MetadataObject;

const MetadataObject& need(const std::shared_ptr<MetadataObject>& object) {
    if (!object) throw failures::missingObject();
    return *object;
}

// A value that claims to be an object must hold one; a null reference is still taken, as an
// object variable may be empty, and fails when it is first read.
std::shared_ptr<MetadataObject> nestedObject(const dbclient::AttributeValue& value) {
    if (const auto* object = std::get_if<std::shared_ptr<MetadataObject>>(&value)) return *object;
    throw failures::typeMismatch("the attribute's value is not a metadata object");
}

std::string valueText(const dbclient::AttributeValue& value) {
    if (const auto* plain = std::get_if<dbclient::Value>(&value)) return dbclient::toText(*plain);
    throw failures::typeMismatch("a metadata object has no text form");
}

// Where a walk keeps the current error: the program's own, or, for a part walked on a thread of
// its own, the part's, which the walk of the whole takes over when it joins the part in.
class WalkErrors {
  public:
    explicit WalkErrors(bool own) : own_(own) {}
    void clear() {
        if (own_) return CurrentError::clear();
        touched_ = true;
        last_.reset();
    }
    void set(const Failure& failure) {
        if (own_) return CurrentError::set(failure);
        touched_ = true;
        last_ = failure;
    }
    // Leaves the error as `part` left it, as though its steps had run here.
    void takeOver(const WalkErrors& part) {
        if (!part.touched_) return;
        if (part.last_)
            set(*part.last_);
        else
            clear();
    }

  private:
    bool own_;
    bool touched_ = false;
    std::optional<Failure> last_;
};

// The current attribute of one call, read in one of two ways into `read`: in place (its name stays
// valid while the object lives), or fetched, when `current` keeps the texts.
struct Current {
    bool have = false;
    std::string_view name;                       // read in place
    std::shared_ptr<MetadataAttribute> fetched;  // else this, whose name an error node asks again
    std::string fetchedName, fetchedText;
    dbclient::AttributeInPlace read;
};

// Reads attribute `index` into `current.read`. A fetched attribute is asked what the walk needs in the
// order it needs it, so a failure leaves `current` naming the attribute it would have named.
void readAttribute(const MetadataObject& metadata, int index, Current& current) {
    dbclient::AttributeInPlace& read = current.read;
    // A holder that knows nothing of keys leaves none behind from an earlier attribute.
    read.key = {};
    if (metadata.attributeInPlace(index, read)) {
        current.have = true;
        current.name = read.name;
        current.fetched.reset();
        return;
    }
    auto fetched = metadata.Attribute(index);
    if (!fetched) throw failures::missingObject();
    current.fetched = std::move(fetched);
    current.have = true;

    const MetadataAttribute& attribute = *current.fetched;
    read.isObject = attribute.IsMetadataObject();
    if (read.isObject) {
        read.object = nestedObject(attribute.Value());
    } else {
        read.object.reset();
        current.fetchedText = valueText(attribute.Value());
        read.isText = true;
        read.text = current.fetchedText;
    }
    current.fetchedName = attribute.Name();
    read.name = current.fetchedName;
}

// One load's walk. Every node's text is made in one buffer, so the common path makes no heap object per
// attribute or per node.
class Walk {
  public:
    Walk(schema::TreeTarget& tree, WalkErrors& errors, const WalkParts& parts)
        : tree_(tree), errors_(errors), parts_(parts) {}

    bool add(const std::shared_ptr<MetadataObject>& metadata, int parentIndex, int depth);

  private:
    // One round of the loop over the attributes; the flag of the nested walk, when one came back.
    std::optional<bool> step(const std::shared_ptr<MetadataObject>& metadata, int index, int parentIndex,
                             int depth, Current& current);
    // Runs with the failure already current; anything failing in here leaves the walk.
    void addErrorNode(const Failure& failure, const Current& current, int parentIndex);
    bool addInParts(const std::shared_ptr<MetadataObject>& metadata, int count, int parentIndex, int depth,
                    Current& current, bool flag);
    bool addObject(const std::shared_ptr<MetadataObject>& nested, std::string_view name, int parentIndex,
                   int depth);
    void addValue(const dbclient::AttributeInPlace& read, int parentIndex);

    schema::TreeTarget& tree_;
    WalkErrors& errors_;
    const WalkParts& parts_;
    std::string text_;
};

bool Walk::addObject(const std::shared_ptr<MetadataObject>& nested, std::string_view name, int parentIndex,
                     int depth) {
    const int code = need(nested).Type();
    text_.assign(name).append("   (").append(MetadataTypeName(code)).append(")");
    const int node = tree_.addChild(parentIndex, text_);
    tree_.setImage(node, 1);
    tree_.setSelectedImage(node, 2);
    // A command on the node opens the object itself, whatever its name looks like.
    if (code == dbclient::type_code::kTable || code == dbclient::type_code::kView)
        tree_.setObject(node, nested->schemaName(), nested->objectName());
    return add(nested, node, depth - 1);
}

void Walk::addValue(const dbclient::AttributeInPlace& read, int parentIndex) {
    // Most values recur from table to table: the tree may know the text by its key already.
    const bool keyed = !read.key.empty();
    int node = keyed ? tree_.addChildKnown(parentIndex, read.key) : 0;
    if (node == 0) {
        text_.assign(read.name).append("   ");
        if (read.isText)
            text_.append(read.text);
        else
            text_.append(dbclient::toText(read.value));
        node = keyed ? tree_.addChildKeyed(parentIndex, text_, read.key) : tree_.addChild(parentIndex, text_);
    }
    tree_.setImage(node, 3);
}

void Walk::addErrorNode(const Failure& failure, const Current& current, int parentIndex) {
    errors_.set(failure);
    if (!current.have) throw failures::missingObject();
    std::string text = current.fetched ? current.fetched->Name() : std::string(current.name);
    tree_.addChild(parentIndex, text.append(" ").append(failure.message));
}

std::optional<bool> Walk::step(const std::shared_ptr<MetadataObject>& metadata, int index, int parentIndex,
                               int depth, Current& current) {
    try {
        readAttribute(*metadata, index, current);
        const dbclient::AttributeInPlace& read = current.read;
        if (read.isObject) return addObject(read.object, read.name, parentIndex, depth);
        addValue(read, parentIndex);
    } catch (const Failure& failure) {
        addErrorNode(failure, current, parentIndex);
    }
    return std::nullopt;
}

bool Walk::add(const std::shared_ptr<MetadataObject>& metadata, int parentIndex, int depth) {
    // A negative budget would never run out on metadata that refers back to itself.
    if (depth <= 0) return false;

    bool flag = true;
    errors_.clear();
    Current current;
    int count = 0;
    try {
        // A negative count gives no rounds, and cannot overflow on the way.
        count = std::max(need(metadata).AttributeCount(), 0);
    } catch (const Failure& failure) {
        addErrorNode(failure, current, parentIndex);
    }

    if (static_cast<std::size_t>(count) >= parts_.from && parts_.most > 1 && metadata->shareable())
        return addInParts(metadata, count, parentIndex, depth, current, flag);
    for (int index = 0; index < count; ++index)
        if (const auto nested = step(metadata, index, parentIndex, depth, current)) flag = *nested;
    return flag;
}

// The first part is walked here through `metadata`, so the window still breathes; the others each on
// a thread of its own through its own shareable() of it, into a branch of the tree, which is joined
// in afterwards in their order. The tree then holds what one walk of the whole would have added.
bool Walk::addInParts(const std::shared_ptr<MetadataObject>& metadata, int count, int parentIndex, int depth,
                      Current& current, bool flag) {
    const std::size_t parts = dbclient::partsFor(static_cast<std::size_t>(count), parts_.from, parts_.most);
    struct Part {
        std::unique_ptr<schema::TreeTarget> branch;
        std::shared_ptr<MetadataObject> shared;
        WalkErrors errors{false};
        std::optional<bool> flag;
        std::exception_ptr failure;  // what ended the part, as it would have ended the whole
    };
    std::vector<Part> others(parts > 1 ? parts - 1 : 0);
    for (Part& part : others) {
        part.branch = tree_.branch();
        part.shared = metadata->shareable();
        if (!part.branch || !part.shared) {
            others.clear();
            break;
        }
    }
    const int mine = others.empty() ? count : static_cast<int>(dbclient::partRange(count, parts, 0).second);

    const auto walkPart = [&](std::size_t first, std::size_t last, std::size_t which) {
        Part& part = others[which];
        try {
            Walk walk(*part.branch, part.errors, parts_);
            Current partCurrent;
            // A part begins as the whole would reach it: the attribute before it is current.
            const int from = mine + static_cast<int>(first);
            if (part.shared->attributeInPlace(from - 1, partCurrent.read)) {
                partCurrent.have = true;
                partCurrent.name = partCurrent.read.name;
            }
            for (int index = from; index < mine + static_cast<int>(last); ++index)
                if (const auto nested = walk.step(part.shared, index, 0, depth, partCurrent))
                    part.flag = nested;
        } catch (...) {
            part.failure = std::current_exception();
        }
    };
    const auto walkMine = [&] {
        for (int index = 0; index < mine; ++index)
            if (const auto nested = step(metadata, index, parentIndex, depth, current)) flag = *nested;
    };
    // Each part is joined in as soon as it and those before it are done. A failure in the first part
    // ends the walk there, and what the others added is let go.
    dbclient::PartsInOrder running(static_cast<std::size_t>(count - mine), others.size(), walkPart);
    walkMine();
    for (std::size_t which = 0; which < others.size(); ++which) {
        running.wait(which);
        Part& part = others[which];
        tree_.join(parentIndex, *part.branch);
        part.branch.reset();
        errors_.takeOver(part.errors);
        if (part.flag) flag = *part.flag;
        if (part.failure) std::rethrow_exception(part.failure);
    }
    return flag;
}

}  // namespace

bool AddMetadataNodes(schema::TreeTarget& tree, const std::shared_ptr<MetadataObject>& metadata,
                      int parentIndex, int depth) {
    return AddMetadataNodes(tree, metadata, parentIndex, depth, WalkParts{});
}

bool AddMetadataNodes(schema::TreeTarget& tree, const std::shared_ptr<MetadataObject>& metadata,
                      int parentIndex, int depth, const WalkParts& parts) {
    WalkErrors errors(true);
    return Walk(tree, errors, parts).add(metadata, parentIndex, depth);
}

}  // namespace Module1
