#pragma once

// A parsed HTML document with CSS selector queries and serialisation, over
// Modest. Parsing runs on the calling thread (the parser is made in its
// single-threaded mode) and never fails: like a browser, the parser makes a
// tree of whatever it is given.
//
// Ownership: an HtmlDocument owns its parser, tree and selector engine;
// HtmlElement is a handle into the tree, valid while its document lives.
//
// Error contract: select() throws ProgramError for a selector the engine
// cannot read; running out of memory throws std::bad_alloc.

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

struct myhtml_tree_node;

namespace tunora::unspool {

class HtmlDocument;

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
    explicit HtmlDocument(const QString& html);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // The <html> and <body> elements, which the parser always makes.
    HtmlElement root() const;
    HtmlElement body() const;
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

}  // namespace tunora::unspool
