// A stand-in for the document model's links, for the value tests and the scene file fuzz seeds:
// a link is a pointer to its target node; written, it is a six-byte alias block.
#pragma once

#include "c4d_basecontainer.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"

namespace testutil {

struct FakeLink {
  scenelib::BaseList2D* target = nullptr;
};
inline void InstallFakeLinks() {
  scenelib::LinkHandlers h;
  h.make = []() -> scenelib::BaseLink* {
    return reinterpret_cast<scenelib::BaseLink*>(scenelib::NewObject<FakeLink>());
  };
  h.duplicate = [](const scenelib::BaseLink* l, scenelib::AliasTranslation* t) -> scenelib::BaseLink* {
    auto* copy = scenelib::NewObject<FakeLink>(*reinterpret_cast<const FakeLink*>(l));
    if (copy != nullptr && t != nullptr && copy->target != nullptr) {  // translation: the next "node"
      copy->target = reinterpret_cast<scenelib::BaseList2D*>(reinterpret_cast<char*>(copy->target) + 1);
    }
    return reinterpret_cast<scenelib::BaseLink*>(copy);
  };
  h.destroy = [](scenelib::BaseLink* l) {
    auto* f = reinterpret_cast<FakeLink*>(l);
    scenelib::DeleteObject(f);
  };
  h.setTarget = [](scenelib::BaseLink* l, scenelib::BaseList2D* node) -> scenelib::Bool {
    reinterpret_cast<FakeLink*>(l)->target = node;
    return true;
  };
  h.target = [](const scenelib::BaseLink* l) { return reinterpret_cast<const FakeLink*>(l)->target; };
  h.write = [](const scenelib::BaseLink* l, scenelib::HyperFile* f) -> scenelib::Bool {
    const scenelib::UInt8 block[6] = {'a', 'l', 'i', 'a', 's', '2'};
    (void)l;
    return f->WriteMemory(block, 6);
  };
  scenelib::RegisterLinkHandlers(h);
}

// Installs the stand-in for the scope of a test and puts the document model's links back after it.
struct FakeLinks {
  scenelib::LinkHandlers saved = scenelib::GetLinkHandlers();
  FakeLinks() { InstallFakeLinks(); }
  ~FakeLinks() { scenelib::RegisterLinkHandlers(saved); }
};

}  // namespace testutil
