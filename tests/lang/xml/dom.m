% DOM documents: every property of the nodes of one document, the null and
% error cases, attributes, and the life of documents and their nodes.
d = xmlreadstring('<r a="1" b:c="2">t1<b id="x">x</b>t2<![CDATA[<]]></r>');
e = d.documentElement;
c = e.childNodes;
b = c{2};
t1 = c{1};
assert(strcmp(class(d), 'DOMNode') && strcmp(class(e), 'DOMNode'))
assert(numel(c) == 3)
cases = {
  d.nodeName, '#document';
  e.nodeName, 'r';
  t1.nodeName, '#text';
  t1.nodeValue, 't1';
  c{3}.nodeValue, 't2<';
  e.textContent, 't1xt2<';
  b.textContent, 'x';
  e.xml, '<r a="1" b:c="2">t1<b id="x">x</b>t2<![CDATA[<]]></r>';
  b.xml, '<b id="x">x</b>';
  b.parentNode.nodeName, 'r';
  b.nextSibling.nodeValue, 't2<';
  b.previousSibling.nodeValue, 't1';
  e.firstChild.nodeValue, 't1';
  e.lastChild.nodeValue, 't2<';
  e.firstElementChild.nodeName, 'b';
  e.lastElementChild.nodeName, 'b';
  e.parentNode.nodeName, '#document';
  b.ownerDocument.nodeName, '#document';
  getElementById(d, 'x').nodeName, 'b'
};
for k = 1:size(cases, 1)
  assert(strcmp(cases{k, 1}, cases{k, 2}), sprintf('case %d: %s', k, cases{k, 1}))
end
numbers = [e.depth 0; b.depth 1; b.line 1; t1.offset 17; b.offset 19; c{3}.offset 34;
           e.childElementCount 1; d.childElementCount 1; b.childElementCount 0];
assert(isequal(numbers(:, 1), numbers(:, 2)))
assert(numel(e.children) == 1 && strcmp(e.children{1}.nodeName, 'b'))
assert(isempty(b.nextElementSibling) && isempty(b.previousElementSibling))
assert(isempty(d.parentNode) && isempty(e.documentElement) && isempty(b.firstChild.firstChild))
assert(isempty(getElementById(d, 'none')))
% The node itself is among its elements of that name.
assert(numel(getElementsByTagName(d, 'b')) == 1 && numel(getElementsByTagName(b, 'b')) == 1)
assert(numel(getElementsByTagName(d, 'r')) == 1 && isempty(getElementsByTagName(d, 'q')))
names = fieldnames(e);
assert(numel(names) == 21 && strcmp(names{1}, 'attributes') && strcmp(names{21}, 'xml'))
assert(numel(fieldnames(d)) == 22 && strcmp(fieldnames(d){22}, 'documentElement'))

% Errors of the properties.
check_error_id(@() e.nodeValue, 'xml:sax');
check_error_id(@() d.nodeValue, 'xml:sax');
check_error_id(@() d.ownerDocument, 'xml:sax');
assert(strcmp(message_of(@() e.nodeValue), 'Not found'))
assert(strcmp(message_of(@() e(1)), 'Wrong variable type'))
assert(strcmp(message_of(@() e.nothing), 'Undefined structure field'))
assert(strcmp(message_of(@() getElementById(d, 3)), 'Wrong type'))

% Attributes: by local name, by index, and their display.
a = e.attributes;
assert(strcmp(class(a), 'DOMAttributes') && length(a) == 2)
assert(strcmp(a.a, '1') && strcmp(a.c, '2'))
assert(isequal(fieldnames(a), {'a', 'b:c'}))
p = a(2);
assert(strcmp(p.name, 'b:c') && strcmp(p.value, '2'))
p = a{1};
assert(strcmp(p.name, 'a') && strcmp(p.value, '1'))
assert(strcmp(message_of(@() a(3)), 'Index out of range'))
assert(strcmp(message_of(@() a(1, 1)), 'Bad index type'))
assert(strcmp(message_of(@() a.zz), 'Undefined structure field'))
assert(length(b.attributes) == 1 && length(t1.attributes) == 0)
% An empty value does not end the list.
q = xmlreadstring('<a x="" y="1"/>');
qa = q.documentElement.attributes;
assert(length(qa) == 2 && strcmp(qa.y, '1') && isempty(qa.x))
xmlrelease(q);

% Text runs, attribute values, names and comments longer than the reader's
% first buffers read whole, among ordinary nodes.
run = repmat('x', 1, 5000);
value = repmat('v', 1, 600);
long = xmlreadstring(['<r><p a="' value '" b="2">' run '</p><!--' run '--><q/>' ...
                      repmat('y', 1, 512) '</r>']);
r = long.documentElement;
p = r.firstChild;
assert(strcmp(p.firstChild.nodeValue, run) && strcmp(p.textContent, run))
assert(length(p.attributes) == 2 && strcmp(p.attributes.a, value) && strcmp(p.attributes.b, '2'))
assert(isequal(fieldnames(p.attributes), {'a', 'b'}))
assert(strcmp(p.nextSibling.nodeName, 'q') && strcmp(r.lastChild.nodeValue, repmat('y', 1, 512)))
assert(numel(r.childNodes) == 3 && numel(getElementsByTagName(long, 'q')) == 1)
assert(strcmp(r.lastChild.previousSibling.previousSibling.nodeName, 'p'))
xmlrelease(long);
tag = ['t' repmat('n', 1, 700)];
named = xmlreadstring(['<' tag ' k="1">z</' tag '>']);
assert(strcmp(named.documentElement.nodeName, tag) && strcmp(named.documentElement.attributes.k, '1'))
xmlrelease(named);
% A document cut inside a long tag still fails.
cut = xmlreadstring(['<r><p a="' value]);
assert(strcmp(message_of(@() cut.documentElement.firstChild), 'Incomplete XML tag'))
xmlrelease(cut);

% Offsets: bytes for a file, units for a string.
f = fopen('offset.xml', 'w');
fwrite(f, uint8([60 114 62 195 169 60 98 47 62 60 47 114 62]));  % <r>é<b/></r>
fclose(f);
f = fopen('offset.xml', 'r');
fd = xmlread(f);
fclose(f);
assert(fd.documentElement.lastChild.offset == 5)
assert(isequal(double(fd.documentElement.firstChild.nodeValue), 233))
ds = xmlreadstring(['<r>' char(233) '<b/></r>']);
assert(ds.documentElement.lastChild.offset == 4)
xmlrelease(fd);
xmlrelease(ds);

% 32 documents at most; a released slot opens again, and the nodes of the
% released document stay invalid after the slot is reused.
xmlrelease(b);  % an element: the document stays open
assert(strcmp(e.nodeName, 'r'))
docs = {};
for k = 1:31
  docs{k} = xmlreadstring('<k/>');
end
check_error_id(@() xmlreadstring('<k/>'), 'dom:tooManyDoc');
assert(strcmp(message_of(@() xmlreadstring('<k/>')), 'Too many opened XML documents'))
xmlrelease(d);
check_error_id(@() e.nodeName, 'dom:invalid');
assert(strcmp(message_of(@() b.nodeName), 'Invalid DOM node'))
again = xmlreadstring('<s/>');
check_error_id(@() e.nodeName, 'dom:invalid');
assert(strcmp(again.documentElement.nodeName, 's'))
xmlrelease(again);
for k = 1:31
  xmlrelease(docs{k});
end

% A 20 MB file is read whole.
f = fopen('large.xml', 'w');
fprintf(f, '<r>');
row = repmat(['<i>' repmat('y', 1, 490) '</i>'], 1, 100);
for k = 1:400
  fprintf(f, '%s', row);
end
fprintf(f, '<last/></r>');
fclose(f);
f = fopen('large.xml', 'r');
big = xmlread(f);
fclose(f);
assert(strcmp(big.documentElement.lastChild.nodeName, 'last'))
assert(big.documentElement.childElementCount == 40001)
xmlrelease(big);
