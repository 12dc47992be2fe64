% fontset builds a font structure from the defaults and updates one.
f = fontset();
assert(isequal(sort(fieldnames(f)), sort({'Font'; 'Size'; 'Bold'; 'Italic'; 'Underline'; 'Color'})));
assert(strcmp(f.Font, '') && isempty(f.Size) && isempty(f.Color));
assert(~f.Bold && ~f.Italic && ~f.Underline);
g = fontset('Font', 'Times', Size=14);
assert(strcmp(g.Font, 'Times') && g.Size == 14);
h = fontset(g, 'Bold', true);
assert(h.Bold && strcmp(h.Font, 'Times') && h.Size == 14);
% The structure serves text as its font.
text(0, 0, 'a', h);
