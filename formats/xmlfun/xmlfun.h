// XML for programs: DOM documents (xmlread, xmlreadstring and the DOMNode
// and DOMAttributes classes), SAX parsers (saxnew and its methods) and
// xmlimport. Open documents and parsers live in process-wide tables outside
// engine memory; each entry notes the engine that opened it.
#pragma once

#include <cstdint>

#include "engine/engine.h"

int builtin_xmlread(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_xmlreadstring(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_xmlrelease(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_dom_disp(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_dom_fieldnames(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_dom_element_by_id(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_dom_elements_by_tag(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_dom_subsref(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

int builtin_attributes_disp(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_attributes_fieldnames(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_attributes_length(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_attributes_subsref(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

int builtin_saxnew(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_sax_disp(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_saxnext(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// selector 'l': saxcurrentline; 'p': saxcurrentpos.
int builtin_sax_position(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_saxrelease(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_xmlimport(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// Closes the documents and parsers of one engine (engine_id), or of every
// engine (0): the composition root calls it when an engine starts.
void xml_release_documents(uint32_t engine_id);

// The class numbers of the main table's XML classes (the quaternion class
// is 1). DOMAttributes is DOMNode's number plus one.
constexpr int32_t kDomNodeClass = 2;
constexpr int32_t kDomAttributesClass = kDomNodeClass + 1;
constexpr int32_t kSaxClass = 4;
