% charset=macintosh
% A source in Mac OS Roman.
function t = macroman_text()
  t = '€ÛŽ';
