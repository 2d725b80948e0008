#pragma once

// ChipCubit: the state holder of a chip page, the shelves behind one mood or
// genre chip of the home feed. The chip map comes as the route's extra: its
// "title" is the page's title and its "endpoint" the body of the first
// request. Next pages, the states and the closed guard are SectionsCubit's.
//
// A chip without an endpoint asks with an empty body, never a null one: the
// client reads a null body as the home feed.

#include "app/holders/sections_cubit.h"
#include "platform/value/value.h"

#include <QString>
#include <QVariant>

namespace tunora::app {

class ChipCubit : public tunora::app::SectionsCubit {
    Q_OBJECT
    QML_ELEMENT
    // The extra is the chip map; the first load reads it, so it is set
    // before.
    Q_PROPERTY(QString title READ title NOTIFY extraChanged)

  public:
    explicit ChipCubit(QObject* parent = nullptr);
    ~ChipCubit() override;

    void setChip(const Value& chip);
    QString title() const { return title_; }
    // The body of the first request: the chip's endpoint, or an empty map.
    const Map& endpoint() const { return endpoint_; }

  protected:
    bool readExtra(const QVariant& extra) override;
    Task<Map> firstPage() override;
    Task<Map> nextPage(QString continuation) override;

  private:
    void readChip(const Value& chip);

    QString title_;
    Map endpoint_;
};

}  // namespace tunora::app
