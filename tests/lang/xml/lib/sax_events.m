function events = sax_events(name, trim)
  % The events of the file name as texts: "docBegin", "elBegin tag n" (n
  % attributes), "elEmpty tag n", "elEnd tag", "text TEXT", "docEnd".
  f = fopen(name, 'r');
  if nargin < 2
    trim = false;
  end
  s = saxnew(f, Trim=trim);
  events = {};
  while true
    e = saxnext(s);
    switch e.event
      case {'elBegin', 'elEmpty'}
        n = numel(e.attr);
        events{end + 1} = sprintf('%s %s %d', e.event, e.tag, n);
      case 'elEnd'
        events{end + 1} = ['elEnd ' e.tag];
      case 'text'
        events{end + 1} = ['text ' e.text];
      otherwise
        events{end + 1} = e.event;
    end
    if strcmp(e.event, 'docEnd')
      break
    end
  end
  saxrelease(s);
  fclose(f);
endfunction
