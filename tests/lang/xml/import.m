% xmlimport: the tree of nested lists and structs, its options and errors.
write_bytes('t.xml', '<r a="1" b="2" ab="3"><p:c x="y">t1<d/></p:c>t2<e/></r>');
nodes = import_file('t.xml');
assert(numel(nodes) == 1)
r = nodes{1};
assert(strcmp(r.tag, 'r') && isequal({r.attr.name}, {'a', 'b', 'ab'}))
assert(numel(r.children) == 3)
c = r.children{1};
assert(strcmp(c.tag, 'c') && strcmp(c.attr.name, 'x') && strcmp(c.attr.value, 'y'))
assert(strcmp(c.children{1}, 't1') && strcmp(c.children{2}.tag, 'd') && isempty(c.children{2}.children))
assert(strcmp(r.children{2}, 't2') && strcmp(r.children{3}.tag, 'e'))

% AttrList keeps whole names only; IgnoreText drops the texts.
nodes = import_file('t.xml', 'a,b');
assert(isequal({nodes{1}.attr.name}, {'a', 'b'}))
nodes = import_file('t.xml', 'ab');
assert(isequal({nodes{1}.attr.name}, {'ab'}))
nodes = import_file('t.xml', '', true);
assert(numel(nodes{1}.children) == 2 && numel(nodes{1}.children{1}.children) == 1)

% A tag and a text run longer than the first text buffer read whole.
value = repmat('v', 1, 3000);
write_bytes('long.xml', ['<r a="' value '">' repmat('t', 1, 5000) '</r>']);
nodes = import_file('long.xml');
assert(strcmp(nodes{1}.attr.value, value) && isequal(nodes{1}.children, {repmat('t', 1, 5000)}))

% A truncated file and a stray end tag fail; the values below stay intact.
keep = {1, 'two'};
write_bytes('cut.xml', '<r><a>text</a>');
assert(strcmp(message_of(@() import_file('cut.xml')), 'Incomplete XML tag'))
write_bytes('stray.xml', '<r></r></s>');
check_error_id(@() import_file('stray.xml'), 'xml:sax');
fclose('all');
assert(isequal(keep, {1, 'two'}))

% A large document makes the engine grow, and reads the same again.
f = fopen('big.xml', 'w');
fprintf(f, '<r>');
row = repmat('<i k="v">text</i>', 1, 100);
for k = 1:1500
  fprintf(f, '%s', row);
end
fprintf(f, '</r>');
fclose(f);
first = import_file('big.xml');
second = import_file('big.xml');
assert(numel(first{1}.children) == 150000)
assert(isequal(first, second))

% Deep nesting: SAX walks any depth; xmlimport builds 10000 levels and
% refuses more.
depth = 30000;
write_bytes('deep.xml', [repmat('<a>', 1, depth) 'x' repmat('</a>', 1, depth)]);
f = fopen('deep.xml', 'r');
s = saxnew(f);
n = 0;
e = saxnext(s);
while ~strcmp(e.event, 'docEnd')
  if strcmp(e.event, 'text')
    assert(strcmp(e.text, 'x') && n == depth)
  elseif strcmp(e.event, 'elBegin')
    n = n + 1;
  end
  e = saxnext(s);
end
saxrelease(s);
fclose(f);
check_error_id(@() import_file('deep.xml'), 'xml:sax');
assert(strcmp(message_of(@() import_file('deep.xml')), 'Elements nested too deeply'))
fclose('all');
depth = 2000;
write_bytes('deep.xml', [repmat('<a>', 1, depth) 'x' repmat('</a>', 1, depth)]);
nodes = import_file('deep.xml');
v = nodes{1};
levels = 1;
while ~ischar(v.children{1})
  v = v.children{1};
  levels = levels + 1;
end
assert(levels == depth && strcmp(v.children{1}, 'x'))
