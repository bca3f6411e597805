#include "reportkit/pdf/PageDigest.h"

#include <nettle/sha2.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

#include "reportkit/pdf/PropertiesFile.h"

namespace rk::pdf {

namespace {

// Attributes a page takes from its ancestors in the page tree when it has none of its own.
constexpr const char* kInheritedKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

class Sha256 {
public:
    Sha256() { sha256_init(&context_); }
    void add(std::string_view bytes) {
        sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    std::string hex() {
        std::uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&context_, SHA256_DIGEST_SIZE, digest);
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text;
        for (const std::uint8_t byte : digest) {
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
        return text;
    }

private:
    sha256_ctx context_{};
};

// Feeds objects by value in a fixed order. Every piece goes in as a tag and a length-prefixed
// text, so that no two different objects feed the same bytes. The walk keeps its own stack: a
// file may chain objects deeper than any call stack goes.
class ObjectFeed {
public:
    explicit ObjectFeed(Sha256& sha) : sha_(sha) {}

    void page(QPDFPageObjectHelper& helper) {
        QPDFObjectHandle page = helper.getObjectHandle();
        if (!enter(page)) {
            walk();
            return;
        }
        std::map<std::string, QPDFObjectHandle> entries;
        for (const std::string& key : page.getKeys()) {
            if (key != "/Parent") {
                entries.emplace(key, page.getKey(key));
            }
        }
        for (const char* key : kInheritedKeys) {
            if (!entries.contains(key)) {
                QPDFObjectHandle inherited = helper.getAttribute(key, false);
                if (!inherited.isNull()) {
                    entries.emplace(key, inherited);
                }
            }
        }
        pushDictionary(entries);
        walk();
    }

    void piece(char tag, std::string_view text) {
        const std::string head = tag + std::to_string(text.size()) + ":";
        sha_.add(head);
        sha_.add(text);
    }

private:
    using Item = std::variant<QPDFObjectHandle, std::string>;

    // Says which object an indirect one is; false when it was fed before (its number is fed).
    bool enter(QPDFObjectHandle& object) {
        if (!object.isIndirect()) {
            return true;
        }
        const auto [known, fresh] = numbers_.emplace(object.getObjGen(), numbers_.size());
        piece(fresh ? 'O' : 'R', std::to_string(known->second));
        return fresh;
    }

    void pushDictionary(const std::map<std::string, QPDFObjectHandle>& entries) {
        pending_.emplace_back(std::string(">"));
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            pending_.emplace_back(entry->second);
            pending_.emplace_back("/" + entry->first);
        }
        pending_.emplace_back(std::string("<"));
    }

    void walk() {
        while (!pending_.empty()) {
            Item item = std::move(pending_.back());
            pending_.pop_back();
            if (const std::string* text = std::get_if<std::string>(&item)) {
                piece(text->front(), std::string_view(*text).substr(1));
            } else {
                visit(std::get<QPDFObjectHandle>(item));
            }
        }
    }

    void visit(QPDFObjectHandle object) {
        if (!enter(object)) {
            return;
        }
        if (object.isStream()) {
            const std::shared_ptr<Buffer> data = object.getRawStreamData();
            piece('S', std::string_view(reinterpret_cast<const char*>(data->getBuffer()),
                                        data->getSize()));
            QPDFObjectHandle dictionary = object.getDict();
            std::map<std::string, QPDFObjectHandle> entries;
            for (const std::string& key : dictionary.getKeys()) {
                // The length is the stored bytes' own, fed with them.
                if (key != "/Length") {
                    entries.emplace(key, dictionary.getKey(key));
                }
            }
            pushDictionary(entries);
        } else if (object.isDictionary()) {
            // A page reached from another (a link's target) counts without the tree above it,
            // which would reach every page.
            const bool page = object.isDictionaryOfType("/Page");
            std::map<std::string, QPDFObjectHandle> entries;
            for (const std::string& key : object.getKeys()) {
                if (!(page && key == "/Parent")) {
                    entries.emplace(key, object.getKey(key));
                }
            }
            pushDictionary(entries);
        } else if (object.isArray()) {
            const std::vector<QPDFObjectHandle> items = object.getArrayAsVector();
            pending_.emplace_back(std::string("]"));
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                pending_.emplace_back(*it);
            }
            pending_.emplace_back("[" + std::to_string(items.size()));
        } else if (object.isString()) {
            piece('s', object.getStringValue());
        } else if (object.isName()) {
            piece('n', object.getName());
        } else {
            // Numbers, booleans, null, operators: their text is their value.
            piece('v', object.unparse());
        }
    }

    Sha256& sha_;
    std::map<QPDFObjGen, std::size_t> numbers_;
    std::vector<Item> pending_;
};

}  // namespace

std::string pageDigest(QPDF& pdf) {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    Sha256 sha;
    ObjectFeed feed(sha);
    feed.piece('P', std::to_string(pages.size()));
    for (QPDFPageObjectHelper& page : pages) {
        feed.page(page);
    }
    return sha.hex();
}

std::string withPageDigest(const std::string& bytes) {
    std::string digest;
    std::size_t pages = 0;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("pages", bytes.data(), bytes.size());
        pages = QPDFPageDocumentHelper(pdf).getAllPages().size();
        digest = pageDigest(pdf);
    } catch (const std::exception& error) {
        throw std::runtime_error(error.what());
    }
    return withProperties(bytes, {{std::string(kPageDigestProperty), digest},
                                  {std::string(kPageCountProperty), std::to_string(pages)}});
}

}  // namespace rk::pdf
