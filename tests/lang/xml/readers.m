% What the three readers (xmlread, SAX, xmlimport) do alike with one small
% file per case: broken structure is refused with its place, a byte-order
% mark is no text, and a bad descriptor has one message.
cases = {
  '<a><b></a></b>', 'Mismatched XML end tag </a> at line 1, byte 6';
  '<p:a xmlns:p="u"></q:a>', 'Mismatched XML end tag </q:a> at line 1, byte 17';
  sprintf('<r>\n<a x="1" y="" x="2"/></r>'), 'Duplicate XML attribute x at line 2, byte 4';
  '<r><a p:x="1" x="2" q:x="3"/></r>', '';
  '<r><p:a></p:a><a/></r>', '';
};
for k = 1:size(cases, 1)
  write_bytes('case.xml', cases{k, 1});
  m = reader_messages('case.xml');
  assert(isequal(m, {cases{k, 2}, cases{k, 2}, cases{k, 2}}), [cases{k, 1} ': ' sprintf('%s|', m{:})])
end
% xmlimport keeps several top-level nodes; an end tag too many is refused.
write_bytes('case.xml', '<a/><b></b>');
assert(numel(import_file('case.xml')) == 2)
write_bytes('case.xml', '<a></a></b>');
m = reader_messages('case.xml');
t = 'Mismatched XML end tag </b> at line 1, byte 7';
assert(isequal(m, {t, t, t}), sprintf('%s|', m{:}))

% A byte-order mark starts no text.
write_bytes('bom.xml', [239 187 191 double('<r a="1">t</r>')]);
f = fopen('bom.xml', 'r');
d = xmlread(f);
fclose(f);
assert(strcmp(d.firstChild.nodeName, 'r'))
xmlrelease(d);
assert(isequal(sax_events('bom.xml'), {'docBegin', 'elBegin r 1', 'text t', 'elEnd r', 'docEnd'}))
nodes = import_file('bom.xml');
assert(numel(nodes) == 1 && strcmp(nodes{1}.tag, 'r'))

% A tag without attributes has an empty attr: a loop over it runs no time.
write_bytes('plain.xml', '<r><a/></r>');
f = fopen('plain.xml', 'r');
s = saxnew(f);
saxnext(s);
e = saxnext(s);
assert(strcmp(e.tag, 'r') && isempty(e.attr) && numel(e.attr) == 0 && isstruct(e.attr))
for i = 1:numel(e.attr)
  error('no attribute expected: %s', e.attr(i).name)
end
saxrelease(s);
fclose(f);
nodes = import_file('plain.xml');
assert(numel(nodes{1}.attr) == 0 && numel(nodes{1}.children{1}.attr) == 0)
% The struct without fields is the empty struct: isempty, numel and size agree.
assert(isempty(struct()) && numel(struct()) == 0 && length(struct()) == 0 && isequal(size(struct()), [0 0]))
assert(~isempty(struct('a', 1)) && numel(struct('a', 1)) == 1)

% Tags and texts longer than the SAX reader's buffers name its limit; the
% other readers read them.
long_tag = ['<r a="' repmat('x', 1, 2100) '">t</r>'];
long_text = ['<r>' repmat('t', 1, 2100) '</r>'];
write_bytes('long.xml', long_tag);
m = reader_messages('long.xml');
assert(isequal(m, {'', 'XML tag longer than the reader''s limit of 2048 characters', ''}), sprintf('%s|', m{:}))
write_bytes('long.xml', long_text);
m = reader_messages('long.xml');
assert(isequal(m, {'', 'XML text longer than the reader''s limit of 2048 characters', ''}), sprintf('%s|', m{:}))

% A descriptor that no file owns.
assert(strcmp(message_of(@() xmlread(99)), 'Bad file ID'))
assert(strcmp(message_of(@() saxnew(99)), 'Bad file ID'))
assert(strcmp(message_of(@() xmlimport(99)), 'Bad file ID'))

% subsref called by name reaches the class's own.
d = xmlreadstring('<r a="1"><b/></r>');
r = d.documentElement;
assert(strcmp(subsref(r, struct('type', '.', 'subs', 'nodeName')), 'r'))
assert(strcmp(subsref(r.attributes, struct('type', '.', 'subs', 'a')), '1'))
assert(strcmp(subsref(d, struct('type', '.', 'subs', 'documentElement')).nodeName, 'r'))
xmlrelease(d);
q = quaternion(1, 2, 3, 4);
assert(isequal(subsref(q, struct('type', '.', 'subs', 'x')), q.x))

% A tag with many attributes is checked in linear time: a repeat of the
% first after 1500 others is still found.
text = ['<r' sprintf(' a%d=""', 1:1500) ' a1="2"/>'];
message = '';
try
  d = xmlreadstring(text);
  xmlrelease(d);
catch err
  message = err.message;
end
assert(numel(message) > 26 && strcmp(message(1:26), 'Duplicate XML attribute a1'), message)
