% charset=iso-8859-1
% A source in Latin-1, converted to UTF-8 when it is read.
function t = latin1_text()
  t = 'café € Å';
