function nodes = import_file(name, attrs, ignore)
  % xmlimport of the file name, with AttrList attrs ('' none) and IgnoreText.
  f = fopen(name, 'r');
  if nargin < 3
    ignore = false;
  end
  if nargin < 2 || isempty(attrs)
    nodes = xmlimport(f, IgnoreText=ignore);
  else
    nodes = xmlimport(f, IgnoreText=ignore, AttrList=attrs);
  end
  fclose(f);
endfunction
