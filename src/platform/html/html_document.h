#pragma once

// A parsed HTML document with CSS selector queries and serialisation, over
// Modest. Parsing runs on the calling thread (the parser is made in its
// single-threaded mode). Like a browser, the parser makes a tree of nearly
// anything it is given, but not of everything: a text of nothing but a stray
// end tag such as "</a=b/" leaves it without even an <html> element, and a
// frameset page has no <body>.
//
// Ownership: an HtmlDocument owns its parser, tree and selector engine;
// HtmlElement is a handle into the tree, valid while its document lives, and
// never empty.
//
// Error contract: every failure Modest reports (a status other than OK, an
// object it cannot make, no tree at all) throws HtmlReadError, never
// std::bad_alloc; select() throws ProgramError for a selector the engine
// cannot read. Subsystems that read pages turn HtmlReadError into their own
// failure kind where they catch it.

#include "platform/core/error.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

struct myhtml_tree_node;

namespace tunora {

class HtmlDocument;

// The HTML library failed: a malformed page, as far as the caller can tell.
class HtmlReadError : public Error {
  public:
    using Error::Error;
};

class HtmlElement {
  public:
    // The lower-case tag name ("div").
    QString tagName() const;
    std::optional<QString> attribute(QStringView name) const;
    // The text of every text node inside the element, in document order.
    QString text() const;
    // The element and its descendants as HTML.
    QString outerHtml() const;
    // The descendants that match `selector`, in document order; the element
    // itself is not one of them.
    std::vector<HtmlElement> select(QStringView selector) const;

  private:
    friend class HtmlDocument;
    HtmlElement(const HtmlDocument* document, myhtml_tree_node* node)
        : document_(document), node_(node) {}
    const HtmlDocument* document_;
    myhtml_tree_node* node_;
};

class HtmlDocument {
  public:
    // Throws HtmlReadError when the parser makes no tree of `html`.
    explicit HtmlDocument(const QString& html);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // The <html> element, which every document has, and the <body>
    // element, which a frameset page lacks.
    HtmlElement root() const;
    std::optional<HtmlElement> body() const;
    // Elements of the whole document that match `selector`, in document
    // order, the <html> element included.
    std::vector<HtmlElement> select(QStringView selector) const;
    // The whole document as HTML; script and style contents are written as
    // they were read.
    QString serialize() const;

  private:
    friend class HtmlElement;
    struct Engine;
    // The matches inside `scope`, and `scope` itself when it matches and
    // `includeScope` is set.
    std::vector<HtmlElement> select(myhtml_tree_node* scope, QStringView selector,
                                    bool includeScope) const;
    std::unique_ptr<Engine> engine_;
};

}  // namespace tunora
