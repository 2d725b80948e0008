/*
 * Parses a page into a tree and answers CSS selector queries on it through the MyHTML, MyCSS and
 * Modest C libraries. The document's constructor builds an Engine that owns the library objects,
 * and the document keeps it for its whole life. Elements are only a pointer to the document and
 * one to a tree node, so they must not be used after the document is gone. Both public select
 * methods end in the private one, which parses the selector, runs the finder from a scope node and
 * wraps the nodes found.
 */
#include "platform/html/html_document.h"

#include "platform/core/error.h"

#include <modest/finder/finder.h>
#include <mycss/mycss.h>
#include <mycss/selectors/init.h>
#include <mycss/selectors/list.h>
#include <myhtml/myhtml.h>
#include <myhtml/serialization.h>

#include <QScopeGuard>

namespace tunora {

namespace {

// Modest reports failures as status codes (and null objects); they reach
// callers as HtmlReadError, whatever their cause.
void check(mystatus_t status, const char* what) {
    if (status != MyCORE_STATUS_OK) {
        throw HtmlReadError(QStringLiteral("The HTML reader failed %1 (status 0x%2)")
                                .arg(QLatin1String(what))
                                .arg(status, 0, 16));
    }
}

// Hands the pointer back unchanged, so a create call can be tested in the expression that stores
// its result. Ownership stays with the caller.
template <typename T>
T* made(T* object, const char* what) {
    if (!object) {
        throw HtmlReadError(
            QStringLiteral("The HTML reader could not make its %1").arg(QLatin1String(what)));
    }
    return object;
}

// The node and its descendants as HTML.
QString serializeTree(myhtml_tree_node_t* node) {
    // Zeroed because it is destroyed below even when serialising fails.
    mycore_string_raw_t raw{};
    const mystatus_t status = myhtml_serialization_tree_buffer(node, &raw);
    const QString text =
        status == MyCORE_STATUS_OK ? QString::fromUtf8(raw.data, qsizetype(raw.length)) : QString();
    // The text has been copied by now, and the buffer must go before check() can throw. The false
    // keeps the library from freeing the struct itself, which lives on the stack.
    mycore_string_raw_destroy(&raw, false);
    check(status, "serialising the document");
    return text;
}

// Walks depth first and joins the text nodes in document order with nothing between them, so a
// paragraph holding "a", a bold "b" and "c" gives "abc". The recursion goes as deep as the
// elements are nested.
void appendText(myhtml_tree_node_t* node, QString& out) {
    for (myhtml_tree_node_t* child = myhtml_node_child(node); child;
         child = myhtml_node_next(child)) {
        if (myhtml_node_tag_id(child) == MyHTML_TAG__TEXT) {
            size_t length = 0;
            const char* text = myhtml_node_text(child, &length);
            out += QString::fromUtf8(text, qsizetype(length));
        } else {
            appendText(child, out);
        }
    }
}

}  // namespace

// The parser, its tree and the selector engine, destroyed in reverse order of
// making.
struct HtmlDocument::Engine {
    // Each pointer stays null until its object is made, which is how the destructor copes with an
    // engine that was only partly built.
    myhtml_t* html = nullptr;
    myhtml_tree_t* tree = nullptr;
    mycss_t* css = nullptr;
    mycss_entry_t* cssEntry = nullptr;
    modest_finder_t* finder = nullptr;

    ~Engine() {
        if (finder) {
            modest_finder_destroy(finder, true);
        }
        if (cssEntry) {
            mycss_entry_destroy(cssEntry, true);
        }
        if (css) {
            mycss_destroy(css, true);
        }
        if (tree) {
            myhtml_tree_destroy(tree);
        }
        if (html) {
            myhtml_destroy(html);
        }
    }
};

// If a step throws, the document's own destructor does not run, but engine_ is already a complete
// member and is destroyed, releasing what was made so far. For that reason each object is stored
// in the engine before its init call is checked.
HtmlDocument::HtmlDocument(const QString& html) : engine_(std::make_unique<Engine>()) {
    Engine& e = *engine_;
    e.html = made(myhtml_create(), "parser");
    check(myhtml_init(e.html, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0), "setting up its parser");
    e.tree = made(myhtml_tree_create(), "tree");
    check(myhtml_tree_init(e.tree, e.html), "setting up its tree");
    // The text is already decoded, so it goes to the parser as UTF-8, and the named variable keeps
    // the bytes alive during the call.
    const QByteArray utf8 = html.toUtf8();
    check(myhtml_parse(e.tree, MyENCODING_UTF_8, utf8.constData(), size_t(utf8.size())),
          "parsing the page");
    // root() and the document-wide select() use this node without testing it for null, so a
    // document without one must not be constructed.
    if (!myhtml_tree_get_node_html(e.tree)) {
        throw HtmlReadError(QStringLiteral("The HTML reader made no document of the page"));
    }

    e.css = made(mycss_create(), "selector parser");
    check(mycss_init(e.css), "setting up its selector parser");
    e.cssEntry = made(mycss_entry_create(), "selector entry");
    check(mycss_entry_init(e.css, e.cssEntry), "setting up its selector entry");
    e.finder = made(modest_finder_create_simple(), "selector engine");
}

// Defaulted here, where Engine is a complete type, because destroying engine_ needs its
// definition.
HtmlDocument::~HtmlDocument() = default;

HtmlElement HtmlDocument::root() const {
    return HtmlElement(this, myhtml_tree_get_node_html(engine_->tree));
}

std::optional<HtmlElement> HtmlDocument::body() const {
    myhtml_tree_node_t* node = myhtml_tree_get_node_body(engine_->tree);
    return node ? std::optional(HtmlElement(this, node)) : std::nullopt;
}

QString HtmlDocument::serialize() const {
    // Starts at the document node rather than the html element, so a doctype or comment outside
    // that element is written too.
    return serializeTree(myhtml_tree_get_document(engine_->tree));
}

std::vector<HtmlElement> HtmlDocument::select(QStringView selector) const {
    // The scope counts as a match here, so the selector "html" finds the root element.
    return select(myhtml_tree_get_node_html(engine_->tree), selector, true);
}

std::vector<HtmlElement> HtmlDocument::select(myhtml_tree_node_t* scope, QStringView selector,
                                              bool includeScope) const {
    mycss_selectors_t* selectors = mycss_entry_selectors(engine_->cssEntry);
    const QByteArray utf8 = selector.toUtf8();
    mystatus_t status = MyCORE_STATUS_OK;
    mycss_selectors_list_t* list = mycss_selectors_parse(
        selectors, MyENCODING_UTF_8, utf8.constData(), size_t(utf8.size()), &status);
    // Frees the list on every way out, including the throws below; a rejected selector may still
    // have produced one.
    const auto freeList = qScopeGuard([&] {
        if (list) {
            mycss_selectors_list_destroy(selectors, list, true);
        }
    });
    // A list can come back flagged as bad, so a non-null pointer and a good status are not enough
    // to accept the selector.
    if (!list || status != MyCORE_STATUS_OK || (list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD)) {
        throw ProgramError(QStringLiteral("Invalid CSS selector: ") + selector.toString());
    }

    myhtml_collection_t* found = nullptr;
    // The status is checked only after the collection has been freed, since throwing here would
    // leak it.
    status = modest_finder_by_selectors_list(engine_->finder, scope, list, &found);
    std::vector<HtmlElement> elements;
    if (found) {
        // The finder tests the scope node itself too.
        for (size_t i = 0; i < found->length; ++i) {
            if (includeScope || found->list[i] != scope) {
                elements.push_back(HtmlElement(this, found->list[i]));
            }
        }
        // Frees only the list of pointers; the nodes belong to the tree, so the elements just made
        // stay valid.
        myhtml_collection_destroy(found);
    }
    check(status, "searching the page");
    return elements;
}

QString HtmlElement::tagName() const {
    size_t length = 0;
    // The tree is needed for the lookup because names of tags unknown to the library are
    // registered per tree.
    const char* name =
        myhtml_tag_name_by_id(document_->engine_->tree, myhtml_node_tag_id(node_), &length);
    return QString::fromUtf8(name, qsizetype(length));
}

std::optional<QString> HtmlElement::attribute(QStringView name) const {
    const QByteArray key = name.toUtf8();
    myhtml_tree_attr_t* attr = myhtml_attribute_by_key(node_, key.constData(), size_t(key.size()));
    // A missing attribute gives nullopt, while one present without a value gives an empty string,
    // so callers can tell the two apart.
    if (!attr) {
        return std::nullopt;
    }
    size_t length = 0;
    const char* value = myhtml_attribute_value(attr, &length);
    return QString::fromUtf8(value, qsizetype(length));
}

QString HtmlElement::text() const {
    QString out;
    appendText(node_, out);
    return out;
}

QString HtmlElement::outerHtml() const { return serializeTree(node_); }

std::vector<HtmlElement> HtmlElement::select(QStringView selector) const {
    // Passing false drops the element itself from the matches, leaving its descendants.
    return document_->select(node_, selector, false);
}

}  // namespace tunora
