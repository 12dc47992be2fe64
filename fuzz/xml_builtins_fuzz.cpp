// Fuzz target of the XML builtins for programs: the input is a document on
// descriptor 7, served from memory. A fixed program opens it with xmlread
// and walks every property of the first nodes it reaches, then reads it
// again event by event with saxnext and whole with xmlimport. Results and
// errors are both fine; the run must end in the base workspace, and no
// document or parser may outlive the input.
//
// Input: the document's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/builtins.h"
#include "formats/xmlfun/xmlfun.h"
#include "fuzz/fuzz_engine.h"
#include "system/libraries.h"

namespace {

constexpr int kDocumentFd = 7;
std::string g_document;
int64_t g_position = 0;

int console_write(EngineContext*, int fd, const char*, int, uintptr_t) {
    return fd == 1 || fd == 2 ? 0 : ST_NOT_MY_DESCRIPTOR;
}

int document_read(EngineContext*, int fd, char* buffer, int length, int* count, uintptr_t) {
    if (fd != kDocumentFd) return ST_NOT_MY_DESCRIPTOR;
    const int64_t left = int64_t(g_document.size()) - g_position;
    *count = 0;
    if (left <= 0) return ST_END_OF_FILE;
    const int n = int(left < length ? left : length);
    std::memcpy(buffer, g_document.data() + g_position, size_t(n));
    g_position += n;
    *count = n;
    return 0;
}

int document_control(EngineContext*, int fd, int request, int64_t* value, uintptr_t) {
    if (fd != kDocumentFd) return ST_NOT_MY_DESCRIPTOR;
    switch (request) {
    case IOC_SEEK_FROM_START:
        g_position = *value;
        return 0;
    case IOC_TELL:
        *value = g_position;
        return 0;
    case IOC_BYTES_AVAILABLE:
        *value = int64_t(g_document.size()) - g_position;
        return 0;
    case IOC_FLUSH:
        return 0;
    default:
        return ST_NOT_SUPPORTED;
    }
}

const BuiltinRecord kHost[] = {
    {handler_address(console_write), 0, 0, "+write", 1, 0, 0, 0},
    {handler_address(document_read), 0, 0, "+read", 0, 0, 0, 0},
    {handler_address(document_control), 0, 0, "+iocontrol", 0, 0, 0, 0},
    {},
};

const char kProgram[] = R"(
try
  d = xmlread(7);
  queue = {d};
  n = 0;
  while numel(queue) > 0 && n < 60
    x = queue{1};
    queue(1) = [];
    n = n + 1;
    names = fieldnames(x);
    for k = 1:numel(names)
      try
        v = x.(names{k});
      catch
      end
    end
    try
      a = x.attributes;
      for k = 1:length(a)
        p = a(k);
      end
      f = fieldnames(a);
    catch
    end
    try
      c = x.childNodes;
      for k = 1:numel(c)
        queue{end + 1} = c{k};
      end
      t = getElementsByTagName(x, 'a');
      e = getElementById(x, 'a');
    catch
    end
  end
  xmlrelease(d);
catch
end
frewind(7);
try
  s = saxnew(7, Trim=true, HTML=true);
  for k = 1:2000
    e = saxnext(s);
    if strcmp(e.event, 'docEnd')
      break
    end
  end
  p = saxcurrentpos(s);
  saxrelease(s);
catch
end
frewind(7);
try
  x = xmlimport(7, AttrList='a,id');
catch
end
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    static FuzzEngine engine(1 << 20, [](EngineContext* ctx) {
        const BuiltinRecord* const* system = nullptr;
        if (system_library_tables(&system) < 2) std::abort();
        const BuiltinRecord* const tables[] = {system[0], system[1], kHost};
        if (register_builtin_tables(ctx, tables, 3, 2) != 0) std::abort();
        ctx->grow_in_run = 1;
    });
    g_document.assign(reinterpret_cast<const char*>(data), size);
    g_position = 0;
    const int32_t base = engine.restore()->frame;
    HostKit& kit = engine.kit();
    kit.set_block_limit(size_t(16) << 20);
    kit.run_text(kProgram, sizeof kProgram - 1);
    if (kit.ctx()->frame != base) std::abort();
    // The restore that comes next starts the engine over.
    xml_release_documents(kit.ctx()->engine_id);
    return 0;
}
