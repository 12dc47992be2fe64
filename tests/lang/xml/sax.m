% SAX parsers: the events of small files, the options, the errors, and the
% life of parser objects.
write_bytes('a.xml', '<a x="1" y="&amp;2"/> <b>t&copy;</b>');
ev = sax_events('a.xml');
assert(isequal(ev, {'docBegin', 'elEmpty a 2', 'text  ', 'elBegin b 0', 'text t©', 'elEnd b', 'docEnd'}), sprintf('%s|', ev{:}))
ev = sax_events('a.xml', true);
assert(isequal(ev, {'docBegin', 'elEmpty a 2', 'elBegin b 0', 'text t©', 'elEnd b', 'docEnd'}), sprintf('%s|', ev{:}))

f = fopen('a.xml', 'r');
s = saxnew(f);
e = saxnext(s);
assert(strcmp(e.event, 'docBegin') && saxcurrentpos(s) == 0 && saxcurrentline(s) == 1)
e = saxnext(s);
assert(strcmp(e.tag, 'a') && isequal({e.attr.name}, {'x', 'y'}) && isequal({e.attr.value}, {'1', '&2'}))
assert(saxcurrentpos(s) == 21)
while ~strcmp(e.event, 'docEnd')
  e = saxnext(s);
end
assert(strcmp(message_of(@() saxnext(s)), 'End of XML document'))
check_error_id(@() saxnext(s), 'xml:sax');
copy = s;
saxrelease(s);
fclose(f);
assert(strcmp(message_of(@() saxnext(s)), 'Invalid SAX parser'))
assert(strcmp(message_of(@() saxnext(copy)), 'Invalid SAX parser'))
assert(strcmp(message_of(@() saxrelease(copy)), 'Invalid SAX parser'))

% Arguments.
f = fopen('a.xml', 'r');
try, saxnew(f, Other=1); error('no error'), catch err, assert(strcmp(err.message, 'Unknown named argument'), err.message), end
assert(strcmp(message_of(@() saxnew(f, 2)), 'Too many input arguments'))
try, saxnew(Trim=true); error('no error'), catch err, assert(strcmp(err.message, 'Too few input arguments'), err.message), end
assert(strcmp(message_of(@() saxnew({1})), 'Wrong type'))
try, xmlimport(f, Other=1); error('no error'), catch err, assert(strcmp(err.message, 'Unknown named argument'), err.message), end
fclose(f);

% Lines, and a file that ends inside a tag.
write_bytes('lines.xml', sprintf('<r>\n<a/>\n<b'));
f = fopen('lines.xml', 'r');
s = saxnew(f, Trim=true);
saxnext(s); saxnext(s);
e = saxnext(s);
% The parser has passed the trimmed line end after <a/>.
assert(strcmp(e.tag, 'a') && saxcurrentline(s) == 3)
assert(strcmp(message_of(@() saxnext(s)), 'Incomplete XML tag'))
saxrelease(s);
fclose(f);

% Characters of 2, 3 and 4 bytes across the boundaries of the readers'
% buffers (256 bytes for SAX, 1024 for xmlimport) come back whole.
chars = {char(233), char(8364), char([55357 56832])};
for c = 1:3
  for pad = [250:258, 1018:1026]
    text = [repmat('a', 1, pad) chars{c} 'z'];
    write_bytes('cut.xml', ['<r>' text '</r>']);
    ev = sax_events('cut.xml');
    assert(strcmp(ev{3}, ['text ' text]), sprintf('sax %d %d', c, pad))
    nodes = import_file('cut.xml');
    assert(isequal(nodes{1}.children{1}, text), sprintf('import %d %d', c, pad))
  end
end
% An invalid byte is skipped and nothing after it is lost.
write_bytes('bad.xml', [uint8('<r>a') 255 254 uint8('bc</r>')]);
ev = sax_events('bad.xml');
assert(strcmp(ev{3}, 'text abc'))
nodes = import_file('bad.xml');
assert(strcmp(nodes{1}.children{1}, 'abc'))

fclose('all');

% Entities: HTML ones in SAX only; a recursive declaration is no entity.
laughs = ['<?xml version="1.0"?><!DOCTYPE l [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]>' ...
          '<l>&b;</l>'];
write_bytes('laughs.xml', laughs);
assert(strcmp(message_of(@() sax_events('laughs.xml')), 'Unknown XML entity'))
assert(strcmp(message_of(@() import_file('laughs.xml')), 'Unknown XML entity'))
d = xmlreadstring(laughs);
assert(strcmp(message_of(@() d.documentElement.textContent), 'Unknown XML entity'))
xmlrelease(d);
write_bytes('copy.xml', '<r>&copy;</r>');
assert(strcmp(message_of(@() import_file('copy.xml')), 'Unknown XML entity'))

% A text run longer than the parser's buffer fails at once, naming the limit.
write_bytes('run.xml', ['<r>' repmat('x', 1, 5000) '</r>']);
assert(strcmp(message_of(@() sax_events('run.xml')), 'XML text longer than the reader''s limit of 2048 characters'))
fclose('all');
