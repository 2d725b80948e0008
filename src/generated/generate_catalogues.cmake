# Turns the message catalogues (catalogues/<language>.json) into C++.
#
#   cmake -DCATALOGUE_DIR=... -DLANGUAGES="en;es;..." -DOUT_DIR=... -P generate_catalogues.cmake
#
# Writes OUT_DIR/s.h (the accessor class: one property and getter per
# message that a screen reads, in key order) and
# OUT_DIR/catalogue_data.cpp (every catalogue's entries as constant
# tables). The first language is the one whose texts the getters carry.
#
# A catalogue file is {"locale": code, "messages": {key: entry, ...}} where an
# entry is one of
#   "text"                                           a fixed message
#   {"argument": name, "text": "... {name} ..."}     a text around a count
#   {"argument": name, "plural": {"zero": ..., "one": ..., "other": "... {name} ..."}}
# The English file also lists, under "catalogueOnly", the keys no screen reads:
# they get no getter.

cmake_minimum_required(VERSION 3.25)

foreach(var CATALOGUE_DIR LANGUAGES OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "generate_catalogues: ${var} is not set")
  endif()
endforeach()

# A C++ UTF-16 literal for `text`. The source files are UTF-8, which the
# compiler turns into UTF-16 for u"" literals.
function(cxx_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "u\"${text}\"" PARENT_SCOPE)
endfunction()

function(fail file what)
  message(FATAL_ERROR "${file}: ${what}")
endfunction()

set(data "// Generated from src/generated/catalogues by generate_catalogues.cmake: edit the catalogues, not this file.\n")
string(APPEND data "#include \"generated/l10n/catalogue_data.h\"\n\nnamespace tunora::l10n::data {\nnamespace {\n\n")
set(table "")
set(english_keys "")
set(getters "")
set(first TRUE)

foreach(language IN LISTS LANGUAGES)
  set(file "${CATALOGUE_DIR}/${language}.json")
  file(READ "${file}" json)
  string(JSON locale ERROR_VARIABLE err GET "${json}" locale)
  if(err OR NOT locale STREQUAL language)
    fail("${file}" "\"locale\" must be \"${language}\"")
  endif()
  string(JSON count ERROR_VARIABLE err LENGTH "${json}" messages)
  if(err)
    fail("${file}" "no \"messages\" object")
  endif()
  set(catalogue_only "")
  if(first)
    string(JSON only_count ERROR_VARIABLE err LENGTH "${json}" catalogueOnly)
    if(NOT err AND only_count GREATER 0)
      math(EXPR last "${only_count} - 1")
      foreach(i RANGE ${last})
        string(JSON key GET "${json}" catalogueOnly ${i})
        list(APPEND catalogue_only "${key}")
      endforeach()
    endif()
  endif()

  string(APPEND data "const Entry k_${language}[] = {\n")
  set(keys "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "${json}" messages ${i})
    if(NOT key MATCHES "^[A-Za-z][A-Za-z0-9_]*$")
      fail("${file}" "key \"${key}\" is not a valid name")
    endif()
    if(key IN_LIST keys)
      fail("${file}" "key \"${key}\" appears twice")
    endif()
    list(APPEND keys "${key}")
    if(NOT first AND NOT key IN_LIST english_keys)
      fail("${file}" "key \"${key}\" is not in the English catalogue")
    endif()
    string(JSON type TYPE "${json}" messages "${key}")
    cxx_literal(lkey "${key}")
    if(type STREQUAL "STRING")
      string(JSON text GET "${json}" messages "${key}")
      cxx_literal(ltext "${text}")
      string(APPEND data "    {${lkey}, EntryKind::Simple, ${ltext}, nullptr, nullptr, nullptr},\n")
      if(first AND NOT key IN_LIST catalogue_only)
        list(APPEND getters "${key}")
        set(english_text_${key} "${ltext}")
      endif()
    elseif(type STREQUAL "OBJECT")
      string(JSON argument ERROR_VARIABLE err GET "${json}" messages "${key}" argument)
      if(err)
        fail("${file}" "entry \"${key}\" names no \"argument\"")
      endif()
      cxx_literal(largument "${argument}")
      string(JSON plural_type ERROR_VARIABLE err TYPE "${json}" messages "${key}" plural)
      if(NOT err AND plural_type STREQUAL "OBJECT")
        foreach(form zero one other)
          string(JSON ${form} ERROR_VARIABLE err GET "${json}" messages "${key}" plural ${form})
          if(err)
            fail("${file}" "plural entry \"${key}\" lacks its \"${form}\" form")
          endif()
          cxx_literal(l${form} "${${form}}")
        endforeach()
        string(APPEND data "    {${lkey}, EntryKind::Plural, ${lother}, ${lzero}, ${lone}, ${largument}},\n")
      else()
        string(JSON text ERROR_VARIABLE err GET "${json}" messages "${key}" text)
        if(err)
          fail("${file}" "entry \"${key}\" has neither \"text\" nor \"plural\"")
        endif()
        cxx_literal(ltext "${text}")
        string(APPEND data "    {${lkey}, EntryKind::Counted, ${ltext}, nullptr, nullptr, ${largument}},\n")
      endif()
    else()
      fail("${file}" "entry \"${key}\" must be a text or an object")
    endif()
  endforeach()
  string(APPEND data "};\n\n")
  string(APPEND table "    {u\"${language}\", k_${language}, std::size(k_${language})},\n")
  if(first)
    set(english_keys "${keys}")
    foreach(key IN LISTS catalogue_only)
      if(NOT key IN_LIST keys)
        fail("${file}" "\"catalogueOnly\" names \"${key}\", which has no message")
      endif()
    endforeach()
  endif()
  set(first FALSE)
endforeach()

string(APPEND data "}  // namespace\n\nconst Catalogue kCatalogues[] = {\n${table}};\nconst std::size_t kCatalogueCount = std::size(kCatalogues);\n\n")
string(APPEND data "const char16_t* const kGetterKeys[] = {\n")
foreach(key IN LISTS getters)
  string(APPEND data "    u\"${key}\",\n")
endforeach()
string(APPEND data "};\nconst std::size_t kGetterCount = std::size(kGetterKeys);\n\n}  // namespace tunora::l10n::data\n")

# The accessor class. moc reads this file, so every property is written out.
set(header "// Generated from src/generated/catalogues by generate_catalogues.cmake: edit the catalogues, not this file.\n")
string(APPEND header [=[
#pragma once

#include "generated/l10n/accessor_base.h"

#include <QtQml/qqmlregistration.h>

namespace tunora::l10n {

// The message accessor: one read-only property per message that a screen
// shows, named after its key, in the language of the current locale (see
// accessor_base.h). QML reads it as the singleton `S` of "Tunora.L10n";
// every property changes together when the language does.
class S : public tunora::l10n::AccessorBase {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
]=])
foreach(key IN LISTS getters)
  string(APPEND header "    Q_PROPERTY(QString ${key} READ ${key} NOTIFY changed)\n")
endforeach()
string(APPEND header "\n  public:\n    explicit S(QObject* parent = nullptr) : AccessorBase(parent) {}\n\n")
foreach(key IN LISTS getters)
  string(APPEND header "    QString ${key}() const { return lookup(u\"${key}\", ${english_text_${key}}); }\n")
endforeach()
string(APPEND header [=[

    // The text for a count of songs: "No Songs", "1 Song", "<n> Songs" in
    // English, by the plural rules of the current language.
    Q_INVOKABLE QString nSongs(double howMany) const { return countOfSongs(howMany); }
    // "Queued (<count>)" in English.
    Q_INVOKABLE QString QueuedCount(qint64 count) const { return queuedCount(count); }

    // A new accessor for `locale`, made current process-wide: see
    // AccessorBase::loadLocale. Ready when it returns.
    static std::unique_ptr<S> load(const AppLocale& locale) {
        loadLocale(locale);
        return std::make_unique<S>();
    }
    // The accessor that the QML engine of `context` holds, or null when the
    // object lives in no engine.
    static S* maybeOf(const QObject* context);
    // maybeOf that requires an accessor: ProgramError when there is none.
    static S& of(const QObject* context);
};

}  // namespace tunora::l10n
]=])

file(MAKE_DIRECTORY "${OUT_DIR}")
# Written only when changed, so that a rerun rebuilds nothing.
foreach(pair "s.h;header" "catalogue_data.cpp;data")
  list(GET pair 0 name)
  list(GET pair 1 var)
  set(path "${OUT_DIR}/${name}")
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL "${${var}}")
    file(WRITE "${path}" "${${var}}")
  endif()
endforeach()
