/*
 * Opens boxes by name, shares one pending open between concurrent callers and keeps the open boxes
 * in a map. An open goes from the backend manager to a new box, which is entered in the map only
 * once it is initialized. Stored object lists reach the same map through a resolver that the store
 * object detaches when it is destroyed.
 */
#include "larder/larder_impl.h"

#include "larder/backend/backend_manager.h"
#include "larder/box/box_base_impl.h"
#include "larder/larder_error.h"
#include "larder/object/larder_list.h"
#include "larder/util/completion.h"
#include "larder/util/larder_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace tunora::larder {

// Resolves stored object lists against the open boxes of one store object;
// forgets it when the store object goes away (lists may outlive it).
class LarderImpl::Resolver final : public LarderListResolver {
public:
    explicit Resolver(const LarderImpl* larder) : larder_(larder) {}
    void detach() { larder_ = nullptr; }

    std::vector<Value> resolve(const QString& boxName, const std::vector<Key>& keys) const override {
        const auto box = larder_ ? larder_->getBoxWithoutCheckInternal(boxName) : nullptr;
        if (!box) {
            throw LarderError(QStringLiteral("To use this list, you have to open the box \"%1\" first.").arg(boxName));
        }
        if (box->lazy()) {
            throw LarderError(
                QStringLiteral("The box \"%1\" is a lazy box. You can only use LarderLists with normal boxes.")
                    .arg(boxName));
        }
        std::vector<Value> values;
        values.reserve(keys.size());
        // Missing keys leave no gap, so positions can shift: for keys a, b, c without b in the
        // box, index 1 of the result is the value of c.
        for (const Key& key : keys) {
            if (const Frame* frame = box->keystore().getFrame(key)) {
                values.push_back(frame->value());
            }
        }
        return values;
    }

private:
    const LarderImpl* larder_;
};

LarderImpl::LarderImpl() : resolver_(std::make_shared<Resolver>(this)) { setLarderListResolver(resolver_); }

LarderImpl::~LarderImpl() {
    // Lists share ownership of the resolver, so it may live on; once detached, it answers a first
    // use as if the box were not open. The loop below walks boxes_ itself, so abandon() must not
    // lead to unregisterBox, which would erase the entry being visited.
    resolver_->detach();
    for (const auto& entry : boxes_) {
        entry.second->abandon();
    }
}

// Boxes already open stay registered; the new folder and manager apply to later opens.
void LarderImpl::init(QString path) {
    homePath_ = std::move(path);
    backendManager_ = BackendManager::select();
}

BackendManagerInterface& LarderImpl::manager() {
    if (backendManager_) {
        return *backendManager_;
    }
    if (!defaultManager_) {
        defaultManager_ = BackendManager::select();
    }
    return *defaultManager_;
}

Task<std::shared_ptr<Box>> LarderImpl::openBox(QString name) {
    const QString key = name.toLower();
    if (boxes_.contains(key)) {
        co_return box(key);
    }
    if (auto opening = openingBoxes_.find(key); opening != openingBoxes_.end()) {
        // The waiter needs its own reference, since the opening call erases the map entry before
        // it completes the pending open.
        const std::shared_ptr<Completion> pending = opening->second;
        co_await *pending;
        if (pending->error()) {
            std::rethrow_exception(pending->error());
        }
        co_return box(key);
    }
    auto pending = std::make_shared<Completion>();
    // Entered before the first suspension, so that a second caller arriving meanwhile waits here
    // instead of opening the same files again.
    openingBoxes_.emplace(key, pending);
    std::shared_ptr<BoxBaseImpl> opened;
    std::exception_ptr error;
    try {
        Task<std::unique_ptr<StorageBackend>> opening = manager().open(key, homePath_);
        std::unique_ptr<StorageBackend> backend = co_await std::move(opening);
        opened = std::make_shared<BoxImpl>(*this, key, std::move(backend));
        Task<> loading = opened->initialize();
        co_await std::move(loading);
        // Registered only after initialize() has finished; until then box() and isBoxOpen() treat
        // the name as not open.
        boxes_.emplace(key, opened);
    } catch (...) {
        // A handler cannot contain co_await, so the error is kept and the closing happens after
        // the try block.
        error = std::current_exception();
    }
    if (error && opened) {
        // The half-opened box releases its file and lock before anyone hears
        // of the failure: a retry must find the lock free.
        std::exception_ptr closeError;
        try {
            Task<> closing = opened->close();
            co_await std::move(closing);
        } catch (...) {
            // A failure to close is only logged; callers get the error that made the open fail.
            closeError = std::current_exception();
        }
        if (closeError) {
            larderLog().warning(QStringLiteral("Closing the box \"%1\" that failed to open failed: %2")
                                    .arg(key, describeException(closeError)));
        }
    }
    // The entry goes before the waiters are told, so a caller that retries on the error starts a
    // new open rather than joining the finished one.
    openingBoxes_.erase(key);
    pending->complete(error);
    if (error) {
        std::rethrow_exception(error);
    }
    co_return box(key);
}

std::shared_ptr<Box> LarderImpl::box(const QString& name) const {
    const auto found = boxes_.find(name.toLower());
    if (found == boxes_.end()) {
        throw LarderError(QStringLiteral("Box not found. Did you forget to call Larder.openBox()?"));
    }
    return std::dynamic_pointer_cast<Box>(found->second);
}

bool LarderImpl::isBoxOpen(const QString& name) const { return boxes_.contains(name.toLower()); }

std::shared_ptr<BoxBaseImpl> LarderImpl::getBoxWithoutCheckInternal(const QString& name) const {
    const auto found = boxes_.find(name.toLower());
    return found == boxes_.end() ? nullptr : found->second;
}

void LarderImpl::unregisterBox(const QString& name, const BoxBaseImpl* box) {
    const auto found = boxes_.find(name.toLower());
    if (found != boxes_.end() && found->second.get() == box) {
        boxes_.erase(found);
    }
}

LarderImpl& Larder() {
    static LarderImpl larder;
    return larder;
}

Task<> LarderX::initInAppDirectory(QString subDir, LarderImpl& larder) {
    if (!QCoreApplication::instance()) {
        throw ProgramError(QStringLiteral("initInAppDirectory: create the application object first"));
    }
    // With the base /home/u/Documents, a subDir of "store" gives /home/u/Documents/store.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An absolute subDir replaces the base; an empty one leaves it.
    larder.init(subDir.isEmpty() ? base : QDir(base).filePath(subDir));
    co_return;
}

}  // namespace tunora::larder
