#include "driver/LoadedDocument.h"

#include <utility>

namespace zedi {

namespace {

DataLines& loadInto(DataLines& lineStore, const std::string& path, FileIdentity& identity,
                    std::string& dataSha256, FileStamp& stamp) {
    lineStore = DataLines::load(path, &identity, &dataSha256, &stamp);
    return lineStore;
}

}  // namespace

LoadedDocument::LoadedDocument(const std::string& path, char16_t delimiter, char16_t quote)
    : LoadedDocument(std::make_unique<OwnStore>(), nullptr, nullptr, path, delimiter, quote) {}

LoadedDocument::LoadedDocument(DataLines& lineStore, WrapBoxes& wrapBoxes, const std::string& path,
                               char16_t delimiter, char16_t quote)
    : LoadedDocument(nullptr, &lineStore, &wrapBoxes, path, delimiter, quote) {}

LoadedDocument::LoadedDocument(std::unique_ptr<OwnStore> own, DataLines* lineStore,
                               WrapBoxes* wrapBoxes, const std::string& path, char16_t delimiter,
                               char16_t quote)
    : own_(std::move(own)),
      lines_(loadInto(lineStore != nullptr ? *lineStore : own_->lines, path, identity_, dataSha256_,
                      stamp_)),
      kind_(&zedi::documentKind(reportKindOf(lines_))),
      report_(kind_->makeForm(FormSource{
          lines_, wrapBoxes != nullptr ? *wrapBoxes : own_->wrapBoxes, delimiter, quote})) {}

LoadedDocument::~LoadedDocument() {
    freeOutputCells();
}

}  // namespace zedi
