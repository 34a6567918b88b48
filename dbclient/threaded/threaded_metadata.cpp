/*
 * Wraps metadata objects so that catalog reads run on the database's worker while loaded objects
 * are answered on the calling thread. wrapMetadata() puts a ThreadedObject around an object; its
 * Attribute() hands out ThreadedAttribute wrappers, whose Value() wraps any nested object again,
 * so a walk down the tree stays behind the same database. Each wrapper shares ownership of the
 * database and of what it wraps. ThreadedObject picks the path through inMemory().
 */
#include "dbclient/threaded/threaded_metadata.h"

#include "dbclient/threaded/threaded_database.h"

namespace dbclient::threaded {

namespace {

class ThreadedAttribute final : public MetadataAttribute {
  public:
    ThreadedAttribute(std::shared_ptr<const ThreadedDatabase> database,
                      std::shared_ptr<MetadataAttribute> inner)
        : database_(std::move(database)), inner_(std::move(inner)) {}
    std::string Name() const override { return inner_->Name(); }
    bool IsMetadataObject() const override { return inner_->IsMetadataObject(); }
    AttributeValue Value() const override {
        // A value may itself be an object with attributes still to be read, so it is wrapped
        // before it leaves; other kinds of value pass through unchanged.
        AttributeValue value = inner_->Value();
        if (auto* object = std::get_if<std::shared_ptr<MetadataObject>>(&value))
            return wrapMetadata(database_, std::move(*object));
        return value;
    }

  private:
    std::shared_ptr<const ThreadedDatabase> database_;
    std::shared_ptr<MetadataAttribute> inner_;
};

class ThreadedObject final : public MetadataObject {
  public:
    ThreadedObject(std::shared_ptr<const ThreadedDatabase> database, std::shared_ptr<MetadataObject> inner)
        : database_(std::move(database)), inner_(std::move(inner)) {}

    int TypeCode() const override { return inner_->TypeCode(); }
    int AttributeCount() const override {
        if (inMemory()) {
            // A walk over thousands of objects in memory would hold the window for seconds.
            database_->breathe();
            return inner_->AttributeCount();
        }
        // The closure copies the shared pointer rather than `this`, so the job holds its own
        // reference to the object.
        return database_->call(reading(), [inner = inner_] { return inner->AttributeCount(); });
    }
    std::shared_ptr<MetadataAttribute> Attribute(int index) const override {
        std::shared_ptr<MetadataAttribute> attribute =
            inMemory()
                ? inner_->Attribute(index)
                : database_->call(reading(), [inner = inner_, index] { return inner->Attribute(index); });
        return std::make_shared<ThreadedAttribute>(database_, std::move(attribute));
    }
    std::string schemaName() const override { return inner_->schemaName(); }
    std::string objectName() const override { return inner_->objectName(); }
    bool loaded() const override { return inMemory(); }
    bool attributeInPlace(int index, AttributeInPlace& out) const override {
        // Refuses before asking the inner object while it is not loaded, so this path never reads
        // from the catalog; `out` counts only when the result is true.
        if (!inMemory() || !inner_->attributeInPlace(index, out)) return false;
        // A nested object keeps answering through this database, so its walk still lets the window breathe.
        if (out.isObject) out.object = wrapMetadata(database_, std::move(out.object));
        return true;
    }
    std::shared_ptr<MetadataObject> shareable() const override {
        // Null until the object is loaded. What comes back is the inner object's own answer,
        // unwrapped, so using it does not go through this database.
        return inMemory() ? inner_->shareable() : nullptr;
    }

  private:
    // Asked on the window's thread: an object is read in memory only after the worker loaded it,
    // and nothing changes it afterwards.
    bool inMemory() const {
        // Only a true answer is kept. While it is false the object is asked again each time, so
        // one loaded after wrapping switches to the direct path.
        if (!known_) known_ = inner_->loaded();
        return known_;
    }
    std::string reading() const {
        // The object name wins, then the schema name, then a text without a name: "emp" gives
        // "Reading the catalog of emp".
        const std::string name = !inner_->objectName().empty() ? inner_->objectName() : inner_->schemaName();
        return name.empty() ? std::string("Reading the catalog") : "Reading the catalog of " + name;
    }

    std::shared_ptr<const ThreadedDatabase> database_;
    std::shared_ptr<MetadataObject> inner_;
    mutable bool known_ = false;
};

}  // namespace

std::shared_ptr<MetadataObject> wrapMetadata(std::shared_ptr<const ThreadedDatabase> database,
                                             std::shared_ptr<MetadataObject> object) {
    // Null stays null, so a caller can wrap a missing object and still test the result.
    if (!object) return object;
    return std::make_shared<ThreadedObject>(std::move(database), std::move(object));
}

}  // namespace dbclient::threaded
