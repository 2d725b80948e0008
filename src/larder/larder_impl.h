#pragma once

// LarderImpl: the store object, the single entry point of the store engine.
// It keeps the register of open boxes by lower-cased name, opens boxes in its
// folder, hands out open boxes synchronously, and is the type registry that
// the value encoding of the box files consults. Larder() is the one instance
// of the program.
//
// Box names are case-insensitive: every operation lower-cases the name it is
// given, and the lower-cased name also names the box's files.
//
// Error contract (all LarderError unless said otherwise):
// - openBox before init: "You need to initialize Larder or provide a path to
//   store the box."; a box file locked by another process or an unreadable
//   file fail the open with their own error.
//   A failed open registers nothing and has released the box's lock by the
//   time it reports: a later open may succeed at once. A torn, damaged or
//   undecodable tail does not fail the open: it is kept aside and cut off.
// - box() of a name that is not open (never opened, still opening, closed):
//   "Box not found. Did you forget to call Larder.openBox()?".

#include "larder/box/box.h"
#include "larder/registry/type_registry_impl.h"
#include "platform/async/task.h"

#include <QString>

#include <map>
#include <memory>

namespace tunora::larder {

class BackendManagerInterface;
class BoxBaseImpl;
class Completion;

class LarderImpl : public TypeRegistryImpl {
public:
    // Empty registers and the three default adapters.
    LarderImpl();
    ~LarderImpl() override;
    LarderImpl(const LarderImpl&) = delete;
    LarderImpl& operator=(const LarderImpl&) = delete;

    // The folder of the box files and a new backend manager. Nothing is
    // created on disk until a box opens.
    void init(QString path);
    // The folder given to init, or a null string.
    const QString& homePath() const { return homePath_; }

    // The open box of the name: the one already open, the one a pending open
    // of the name yields (two callers share one open and one box, or one
    // error), or a new one read from its file.
    Task<std::shared_ptr<Box>> openBox(QString name);
    // The already open box of the name.
    std::shared_ptr<Box> box(const QString& name) const;
    bool isBoxOpen(const QString& name) const;

    // The open box of the name, or nullptr; no checks (the stored object
    // lists resolve through it).
    std::shared_ptr<BoxBaseImpl> getBoxWithoutCheckInternal(const QString& name) const;
    // Forgets the box under its name, only when the registry holds that very
    // box (a box closing late never removes a newer box of the same name).
    void unregisterBox(const QString& name, const BoxBaseImpl* box);

    // The manager set by init, else a default one made on first use.
    BackendManagerInterface& manager();

private:
    class Resolver;

    std::map<QString, std::shared_ptr<BoxBaseImpl>> boxes_;
    std::map<QString, std::shared_ptr<Completion>> openingBoxes_;
    std::unique_ptr<BackendManagerInterface> backendManager_;
    std::unique_ptr<BackendManagerInterface> defaultManager_;
    QString homePath_;
    std::shared_ptr<Resolver> resolver_;
};

// The store object of the program, made on first use.
LarderImpl& Larder();

struct LarderX {
    // init() of the folder `subDir` joined to the per-user application documents
    // folder (an absolute subDir replaces it: the store lives exactly there).
    // ProgramError without an application object.
    static Task<> initInAppDirectory(QString subDir = QString(), LarderImpl& larder = Larder());
};

}  // namespace tunora::larder
