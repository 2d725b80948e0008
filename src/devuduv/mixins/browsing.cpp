#include "devuduv/mixins/browsing.h"

#include "devuduv/helpers/helpers.h"

namespace tunora::devuduv {

using namespace Qt::Literals::StringLiterals;

List handleOuterContents(const Value& contents, const Value& thumbnails) {
    const List entries = contents.toList();
    List sections;
    sections.reserve(entries.size());
    for (const Value& entry : entries) {
        requireMap(entry, "a section list");
        if (const Value& r = entry[u"musicCarouselShelfRenderer"_s]; !r.isNull()) {
            sections.append(handleMusicCarouselShelfRenderer(r));
        } else if (const Value& r = entry[u"musicPlaylistShelfRenderer"_s]; !r.isNull()) {
            sections.append(handleMusicPlaylistShelfRenderer(r));
        } else if (const Value& r = entry[u"musicShelfRenderer"_s]; !r.isNull()) {
            sections.append(handleMusicShelfRenderer(r, thumbnails));
        } else if (const Value& r = entry[u"gridRenderer"_s]; !r.isNull()) {
            sections.append(handleGridRenderer(r));
        } else {
            sections.append(SectionMap{{u"contents"_s, List()}});
        }
    }
    return sections;
}

SectionMap handleMusicCarouselShelfRenderer(const Value& renderer) {
    const Value& header = nav(renderer, {u"header"_s, u"musicCarouselShelfBasicHeaderRenderer"_s});
    if (header.isNull()) {
        throw ProgramError(QStringLiteral("A carousel without musicCarouselShelfBasicHeaderRenderer"));
    }
    SectionMap section = handleHeader(header);

    QString viewType = u"ROW"_s;
    if (const Value& perColumn = renderer[u"numItemsPerColumn"_s]; !perColumn.isNull()) {
        bool ok = false;
        const qlonglong n = perColumn.isText() ? perColumn.toText().toLongLong(&ok) : 0;
        if (!ok) {
            throw ProgramError(QStringLiteral("numItemsPerColumn is not a whole number: %1")
                                   .arg(perColumn.isText() ? perColumn.toText() : perColumn.typeName()));
        }
        if (n >= 4) {
            viewType = u"COLUMN"_s;
        }
    }
    section.insert(u"viewType"_s, viewType);
    section.insert(u"thumbnails"_s,
                   nav(header, {u"thumbnail"_s, u"musicThumbnailRenderer"_s, u"thumbnail"_s, u"thumbnails"_s}));
    const Value& contents = renderer[u"contents"_s];
    section.insert(u"contents"_s, contents.isNull() ? List() : handleContents(contents));
    return section;
}

Map handleHeader(const Value& header) {
    Value trailing;
    if (const Value& more = header[u"moreContentButton"_s]; !more.isNull()) {
        const Value& button = more[u"buttonRenderer"_s];
        const Value& playlist = nav(button, {u"navigationEndpoint"_s, u"watchPlaylistEndpoint"_s});
        trailing = Map{{u"text"_s, nav(button, {u"text"_s, u"runs"_s, 0, u"text"_s})},
                       {u"playable"_s, !playlist.isNull()},
                       {u"endpoint"_s, playlist.isNull()
                                           ? nav(button, {u"navigationEndpoint"_s, u"browseEndpoint"_s})
                                           : playlist}};
    }
    Map part{{u"title"_s, nav(header, {u"title"_s, u"runs"_s, 0, u"text"_s})},
             {u"strapline"_s, nav(header, {u"strapline"_s, u"runs"_s, 0, u"text"_s})},
             {u"trailing"_s, trailing}};
    removeNulls(part);
    return part;
}

List handleChips(const Value& chips) {
    const List entries = chips.toList();
    List out;
    out.reserve(entries.size());
    for (const Value& entry : entries) {
        requireMap(entry, "a chip cloud");
        const Value& chip = entry[u"chipCloudChipRenderer"_s];
        if (chip.isNull()) {
            throw ProgramError(QStringLiteral("A chip without chipCloudChipRenderer"));
        }
        const Value& selected = chip[u"isSelected"_s];
        out.append(ChipMap{{u"title"_s, nav(chip, {u"text"_s, u"runs"_s, 0, u"text"_s})},
                           {u"selected"_s, selected.isNull() ? Value(false) : selected},
                           {u"endpoint"_s, nav(chip, {u"navigationEndpoint"_s, u"browseEndpoint"_s})}});
    }
    return out;
}

}  // namespace tunora::devuduv
